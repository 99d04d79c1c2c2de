# The JDK is needed only for the Java host and the JNI library. Without them the engine's JNI
# helper builds to its no-VM behaviour (every lookup fails, every host call is a no-op).
if(NOT CLOUDSTEPPER_JAVA)
    return()
endif()
# FindJNI looks under JAVA_HOME; without it, take the JDK that the javac on the path belongs to.
if(NOT DEFINED JAVA_HOME AND NOT DEFINED ENV{JAVA_HOME})
    find_program(CLOUDSTEPPER_JAVAC javac)
    if(CLOUDSTEPPER_JAVAC)
        file(REAL_PATH ${CLOUDSTEPPER_JAVAC} javac_path)
        cmake_path(GET javac_path PARENT_PATH javac_bin)
        cmake_path(GET javac_bin PARENT_PATH jdk_home)
        # Cached, so every later find_package(JNI) in the tree sees the same JDK.
        set(JAVA_HOME ${jdk_home} CACHE PATH "The JDK whose JNI headers and libjvm are used")
    endif()
endif()
find_package(JNI REQUIRED COMPONENTS JVM)

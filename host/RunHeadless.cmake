# Runs the Java host headless against the built JNI library and checks that the game reached
# the host: `cmake -DJAVA=... -DCLASSES=... -DLIBRARY=... -DRESOURCES=... -DDATA=... -P`.
file(REMOVE_RECURSE ${DATA})
file(MAKE_DIRECTORY ${DATA})
execute_process(
    COMMAND ${JAVA} -cp ${CLASSES} -Dcloudstepper.library=${LIBRARY}
        tanpelgames.cloudstepper.cloudstepper --headless --frames 30
        --resources ${RESOURCES} --data-dir ${DATA}
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE errors
    TIMEOUT 100)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the Java host exited with ${result}\n${output}\n${errors}")
endif()
# Start-up tells the host the window size; the title scene announces itself.
foreach(expected "host: setWindowSize\\(320\\.0, [0-9]+\\.0\\)" "host: onSceneEnter\\(1\\)")
    if(NOT output MATCHES "${expected}")
        message(FATAL_ERROR "no line matching ${expected} in the host's output:\n${output}")
    endif()
endforeach()

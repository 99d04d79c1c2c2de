option(CLOUDSTEPPER_WERROR "Treat warnings as errors" OFF)
option(CLOUDSTEPPER_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

# One warnings function for every target we own.
function(project_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wnon-virtual-dtor
        -Wcast-qual)
    # clang spells the local-shadowing warning differently.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${target} PRIVATE -Wshadow=local)
    else()
        target_compile_options(${target} PRIVATE -Wshadow-uncaptured-local)
    endif()
    # GCC 12's -O3 inlining reports these inside libstdc++'s string and vector code for plain
    # concatenations and copies of ours; other builds keep them.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
       AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
        target_compile_options(${target} PRIVATE
            $<$<CONFIG:Release>:-Wno-restrict -Wno-stringop-overflow>)
    endif()
    if(CLOUDSTEPPER_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

if(CLOUDSTEPPER_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

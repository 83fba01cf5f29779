# Helpers shared by every folder of the build.

# Adds every direct subdirectory of `dir` that has a CMakeLists.txt, in name
# order, so that a new part of the tree needs no edit here.
function(korvina_add_subdirectories dir)
    file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}/${dir}
         ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*)
    list(SORT children)
    foreach(child IN LISTS children)
        if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/${child}/CMakeLists.txt)
            add_subdirectory(${dir}/${child})
        endif()
    endforeach()
endfunction()

# korvina_add_plugin(<name> SOURCES ... [LIBS ...] [OUTPUT_DIRECTORY dir])
# Builds <name>.dll: a module with only its KORVINA_EXPORT symbols visible,
# by default into the plug-in directory of the build tree.
function(korvina_add_plugin name)
    cmake_parse_arguments(P "" "OUTPUT_DIRECTORY" "SOURCES;LIBS" ${ARGN})
    if(NOT P_OUTPUT_DIRECTORY)
        set(P_OUTPUT_DIRECTORY ${KORVINA_PLUGIN_DIR})
    endif()
    add_library(${name} MODULE ${P_SOURCES})
    set_target_properties(${name} PROPERTIES
        PREFIX "" SUFFIX ".dll"
        LIBRARY_OUTPUT_DIRECTORY ${P_OUTPUT_DIRECTORY}
        C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
    target_link_libraries(${name} PRIVATE korvina_contract ${P_LIBS})
    # Every symbol a plug-in uses must resolve at link time, so a missing one
    # fails the build instead of the load. Under the sanitizers the runtime
    # lives in the executable, and the module's references to it stay open.
    if(NOT KORVINA_SANITIZE)
        target_link_options(${name} PRIVATE -Wl,--no-undefined)
    endif()
endfunction()

# korvina_add_test(<name> SOURCES ... [LIBS ...] [ENVIRONMENT ...] [LABELS ...])
# One GoogleTest executable, registered with CTest as one test. Widget tests
# run under the offscreen platform, so no X server is needed.
function(korvina_add_test name)
    cmake_parse_arguments(T "QT_MAIN" "" "SOURCES;LIBS;ENVIRONMENT;LABELS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    if(T_QT_MAIN)
        target_link_libraries(${name} PRIVATE korvina_qt_test_main)
    else()
        target_link_libraries(${name} PRIVATE GTest::gtest_main)
    endif()
    target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock ${T_LIBS})
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${T_ENVIRONMENT}"
        TIMEOUT 600)
    if(T_LABELS)
        set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
    endif()
endfunction()

# korvina_add_fuzzer(<name> SOURCES ... [LIBS ...] [CORPUS dir])
# A libFuzzer target (KORVINA_FUZZ builds, clang only). The seed corpus
# directory is recorded so that .ci/run finds it.
function(korvina_add_fuzzer name)
    cmake_parse_arguments(F "" "CORPUS" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${F_SOURCES})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE ${F_LIBS})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    if(F_CORPUS)
        file(APPEND ${CMAKE_BINARY_DIR}/fuzz-targets.txt "${name} ${F_CORPUS}\n")
    endif()
endfunction()

# korvina_add_qt_test(<name> SOURCES ... [LIBS ...] [ENVIRONMENT ...])
# A widget test: like korvina_add_test, with a QApplication made by main().
function(korvina_add_qt_test name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS;ENVIRONMENT;LABELS" ${ARGN})
    korvina_add_test(${name} QT_MAIN SOURCES ${T_SOURCES}
        LIBS korvina_qtplatform Qt6::Widgets Qt6::Test ${T_LIBS}
        ENVIRONMENT ${T_ENVIRONMENT} LABELS ${T_LABELS})
endfunction()

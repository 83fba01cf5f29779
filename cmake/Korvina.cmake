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

# korvina_add_plugin(<name> SOURCES ... [LIBS ...] [OUTPUT_DIRECTORY dir]
#                    [LOAD_ORDER n [AREA_SOURCE configuration]])
# Builds <name>.dll: a module with only its KORVINA_EXPORT symbols visible,
# by default into the plug-in directory of the build tree.
# LOAD_ORDER makes it one of the reader's plug-ins, at place n of the load
# order (lower first; the order decides which message base serves an area
# that two could open). The default plugins.cfg, run.sh's sample list and the
# end-to-end test's list are made from these records (korvina_reader_plugins).
# AREA_SOURCE names the tosser configuration it reads the areas from, for the
# lists that take one configuration at a time.
function(korvina_add_plugin name)
    cmake_parse_arguments(P "" "OUTPUT_DIRECTORY;LOAD_ORDER;AREA_SOURCE" "SOURCES;LIBS" ${ARGN})
    if(DEFINED P_LOAD_ORDER)
        if(NOT P_LOAD_ORDER MATCHES "^[0-9]+$")
            message(FATAL_ERROR "${name}: LOAD_ORDER must be a whole number")
        endif()
        get_property(known GLOBAL PROPERTY KORVINA_READER_PLUGINS)
        foreach(entry IN LISTS known)
            if(entry MATCHES "^0*${P_LOAD_ORDER}:")
                message(FATAL_ERROR "${name}: load order ${P_LOAD_ORDER} is taken (${entry})")
            endif()
        endforeach()
        set_property(GLOBAL APPEND PROPERTY KORVINA_READER_PLUGINS
                     "${P_LOAD_ORDER}:${name}:${P_AREA_SOURCE}")
    elseif(DEFINED P_AREA_SOURCE)
        message(FATAL_ERROR "${name}: AREA_SOURCE goes with LOAD_ORDER")
    endif()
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

# korvina_reader_plugins(<out> [AREA_SOURCE configuration] [WITH_SOURCES])
# The reader's plug-ins (korvina_add_plugin ... LOAD_ORDER) in load order, by
# target name. With AREA_SOURCE, the area sources of every other
# configuration are left out. WITH_SOURCES gives "name:source" entries (an
# empty source for a plug-in that is none). Complete once plugins/ is
# configured.
function(korvina_reader_plugins out)
    cmake_parse_arguments(R "WITH_SOURCES" "AREA_SOURCE" "" ${ARGN})
    get_property(entries GLOBAL PROPERTY KORVINA_READER_PLUGINS)
    list(SORT entries COMPARE NATURAL)
    set(result)
    foreach(entry IN LISTS entries)
        string(REPLACE ":" ";" fields "${entry}:")
        list(GET fields 1 name)
        list(GET fields 2 source)
        if(DEFINED R_AREA_SOURCE AND NOT source STREQUAL "" AND NOT source STREQUAL R_AREA_SOURCE)
            continue()
        endif()
        if(R_WITH_SOURCES)
            list(APPEND result "${name}:${source}")
        else()
            list(APPEND result ${name})
        endif()
    endforeach()
    set(${out} ${result} PARENT_SCOPE)
endfunction()

# korvina_use_reader_plugins(<target> AREA_SOURCE configuration)
# For a test that runs the real reader: gives <target> the header
# "reader_plugins.h" with kReaderPlugins[], the reader's plug-ins for that
# tosser configuration in load order (names without ".dll"), and
# kAllReaderPlugins[], every one of them, and builds them all before it.
function(korvina_use_reader_plugins target)
    cmake_parse_arguments(U "" "AREA_SOURCE" "" ${ARGN})
    korvina_reader_plugins(chosen AREA_SOURCE ${U_AREA_SOURCE})
    korvina_reader_plugins(all)
    foreach(list chosen all)
        set(${list}_names "")
        foreach(plugin IN LISTS ${list})
            string(APPEND ${list}_names "\"${plugin}\", ")
        endforeach()
    endforeach()
    set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_generated)
    file(CONFIGURE OUTPUT ${dir}/reader_plugins.h CONTENT
         "// Made by korvina_use_reader_plugins: the reader's plug-ins in load order.
#pragma once
inline constexpr const char* kReaderPlugins[] = {${chosen_names}};
inline constexpr const char* kAllReaderPlugins[] = {${all_names}};
")
    target_include_directories(${target} PRIVATE ${dir})
    add_dependencies(${target} ${all})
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
    # Every test has the shared support of tests/support: the fixture
    # writers, scratch directories and the guards that undo its set-up.
    target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock korvina_fixtures ${T_LIBS})
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;XDG_CACHE_HOME=${CMAKE_BINARY_DIR}/test-cache;${T_ENVIRONMENT}"
        TIMEOUT 600)
    if(T_LABELS)
        set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
    endif()
endfunction()

# korvina_sources_of(<var> <target>...)
# The source files of library targets as absolute paths: for a fuzz target
# that compiles a library's code itself, so that it gets the coverage
# instrumentation, and keeps compiling all of it when files are added.
function(korvina_sources_of var)
    set(out "")
    foreach(target IN LISTS ARGN)
        get_target_property(dir ${target} SOURCE_DIR)
        get_target_property(sources ${target} SOURCES)
        foreach(source IN LISTS sources)
            if(IS_ABSOLUTE "${source}")
                list(APPEND out "${source}")
            else()
                list(APPEND out "${dir}/${source}")
            endif()
        endforeach()
    endforeach()
    set(${var} ${out} PARENT_SCOPE)
endfunction()

# korvina_add_fuzzer(<name> SOURCES ... [LIBS ...] [CORPUS dir] [DICT file])
# A libFuzzer target (KORVINA_FUZZ builds, clang only). The seed corpus
# directory and the dictionary are recorded in fuzz-targets.txt, so that
# .ci/run and fuzz/run-all.sh find them.
function(korvina_add_fuzzer name)
    cmake_parse_arguments(F "" "CORPUS;DICT" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${F_SOURCES})
    # Optimised like the libraries it fuzzes (see the top CMakeLists.txt):
    # unoptimised, the standard library's inline code would take most of
    # every run, and its comparisons most of the coverage feedback.
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer -O1)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE ${F_LIBS})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    if(F_CORPUS)
        file(APPEND ${CMAKE_BINARY_DIR}/fuzz-targets.txt "${name} ${F_CORPUS} ${F_DICT}\n")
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

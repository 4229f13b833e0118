# Every target of the project is made by one of these functions. They share the arguments
#   SOURCES ...           what is compiled in every tree
#   LIBRARIES ...         what is linked in every tree
#   NEEDS ...             DLLs that the target loads at run time
#   PORTABLE              the target needs no Windows header and is built under the sanitizers too
# and do nothing in a tree where the target cannot exist.
include(GoogleTest)

foreach(group plugins benchmarks fuzzers embedded_shaders)
    add_custom_target(${group})
endforeach()

macro(_pelora_parse)
    cmake_parse_arguments(ARG "PORTABLE;THREADED" "LABEL;TIMEOUT;OUTPUT" "SOURCES;LIBRARIES;NEEDS;SEEDS;ENVIRONMENT" ${ARGN})
    if(NOT WIN32 AND NOT ARG_PORTABLE)
        return()
    endif()
endmacro()

function(_pelora_configure name)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
    target_compile_options(${name} PRIVATE
        $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wshadow -Wno-missing-field-initializers -Werror>)
    target_link_libraries(${name} PUBLIC ${ARG_LIBRARIES})
    if(ARG_NEEDS)
        add_dependencies(${name} ${ARG_NEEDS})
    endif()
endfunction()

function(pelora_library name)
    _pelora_parse(${ARGN})
    add_library(${name} STATIC EXCLUDE_FROM_ALL ${ARG_SOURCES})
    _pelora_configure(${name})
endfunction()

# A DLL named NAME.dll, or OUTPUT.dll, in build/bin.
function(pelora_dll name)
    _pelora_parse(${ARGN})
    add_library(${name} MODULE ${ARG_SOURCES})
    _pelora_configure(${name})
    set_target_properties(${name} PROPERTIES PREFIX "")
    if(ARG_OUTPUT)
        set_target_properties(${name} PROPERTIES OUTPUT_NAME ${ARG_OUTPUT})
    endif()
endfunction()

# One of the DLLs that ship.
function(pelora_plugin name)
    _pelora_parse(${ARGN})
    pelora_dll(${name} ${ARGN})
    target_compile_definitions(${name} PRIVATE PELORA_BUILDING_PLUGIN)
    add_dependencies(plugins ${name})
endfunction()

# Like the engine, a Windows program declares that it knows Windows 10; otherwise it is told an
# older version.
function(pelora_program name)
    _pelora_parse(${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    _pelora_configure(${name})
    if(WIN32)
        target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/Manifest.rc)
    endif()
endfunction()

# A GoogleTest program; each test runs in a process of its own.
#   LABEL area, TIMEOUT seconds for each test
#   ENVIRONMENT VARIABLE=VALUE ... for its processes and every process that they start
# A PORTABLE test runs natively under AddressSanitizer instead of under Wine; a THREADED one under
# ThreadSanitizer as well.
function(pelora_test name)
    _pelora_parse(TIMEOUT 120 ${ARGN})
    if((WIN32 AND ARG_PORTABLE) OR (PELORA_SANITIZER STREQUAL thread AND NOT ARG_THREADED))
        return()
    endif()
    pelora_program(${name} ${ARGN})
    target_link_libraries(${name} PUBLIC gtest test_support)
    target_compile_options(${name} PRIVATE -O0)
    if(PELORA_SANITIZER)
        set(prefix TEST_PREFIX ${PELORA_SANITIZER}:)
    endif()
    if(ARG_ENVIRONMENT)
        # Set outside Wine: a process under Wine hands the environment that it started with to its children.
        set_property(TARGET ${name} PROPERTY TEST_LAUNCHER env ${ARG_ENVIRONMENT})
    endif()
    gtest_discover_tests(${name} ${prefix} NO_PRETTY_VALUES DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
        PROPERTIES LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT})
endfunction()

# NAME_bench.exe, run by ./dev bench.
function(pelora_benchmark name)
    _pelora_parse(${ARGN})
    pelora_program(${name}_bench ${ARGN})
    target_link_libraries(${name}_bench PUBLIC bench_support)
    add_dependencies(benchmarks ${name}_bench)
endfunction()

# NAME_fuzzer, and from SEEDS the program NAME_seeds, which writes valid inputs into the folder that
# it is given.
function(pelora_fuzzer name)
    _pelora_parse(PORTABLE ${ARGN})
    if(NOT PELORA_SANITIZER STREQUAL address)
        return()
    endif()
    pelora_program(${name}_fuzzer PORTABLE SOURCES ${ARG_SOURCES} LIBRARIES ${ARG_LIBRARIES})
    target_link_options(${name}_fuzzer PRIVATE -fsanitize=fuzzer)
    pelora_program(${name}_seeds PORTABLE SOURCES ${ARG_SEEDS} LIBRARIES ${ARG_LIBRARIES} test_support)
    add_dependencies(fuzzers ${name}_fuzzer ${name}_seeds)
endfunction()

# Lets TARGET write #include "shaders/NAME.inc", the bytes of the committed shaders/NAME.dxbc as a
# list of initialisers.
function(pelora_embed_shaders target)
    if(NOT WIN32)
        return()
    endif()
    foreach(name ${ARGN})
        set(bytecode ${CMAKE_CURRENT_SOURCE_DIR}/shaders/${name}.dxbc)
        set(output ${PROJECT_BINARY_DIR}/generated/shaders/${name}.inc)
        add_custom_command(OUTPUT ${output} DEPENDS ${bytecode} VERBATIM
            COMMAND sh -c "od -An -v -tu1 \"$0\" | sed 's/[0-9][0-9]*/&,/g' >\"$1\"" ${bytecode} ${output})
        list(APPEND outputs ${output})
    endforeach()
    add_custom_target(${target}_shaders DEPENDS ${outputs})
    add_dependencies(${target} ${target}_shaders)
    add_dependencies(embedded_shaders ${target}_shaders)
endfunction()

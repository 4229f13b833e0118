# delayed::NAME links NAME.dll so that it is loaded on first use: the plugins must load on editions
# of Windows without Media Foundation or Direct3D 12. The linker can delay only short-form import
# libraries, so MinGW's long-form ones are rewritten.
if(NOT WIN32)
    return()
endif()

foreach(name mfplat mf mfreadwrite d3d11 d3d12 dxgi)
    set(stem ${PROJECT_BINARY_DIR}/delayed/${name})
    if(NOT EXISTS ${stem}.a)
        execute_process(COMMAND llvm-nm --defined-only --just-symbol-name /usr/${PELORA_TARGET}/lib/lib${name}.a
            OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
        string(REGEX MATCHALL "__imp_[A-Za-z0-9_]+" functions "${symbols}")
        list(TRANSFORM functions REPLACE "^__imp_" "")
        list(JOIN functions "\n" functions)
        file(WRITE ${stem}.def "LIBRARY ${name}.dll\nEXPORTS\n${functions}\n")
        execute_process(COMMAND llvm-dlltool -m i386:x86-64 -d ${stem}.def -l ${stem}.a COMMAND_ERROR_IS_FATAL ANY)
    endif()
    add_library(delayed::${name} STATIC IMPORTED GLOBAL)
    set_target_properties(delayed::${name} PROPERTIES
        IMPORTED_LOCATION ${stem}.a INTERFACE_LINK_OPTIONS LINKER:--delayload=${name}.dll)
endforeach()

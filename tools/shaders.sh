#!/usr/bin/env bash
# shaders.sh write|check
# Compiles every variant that a shader source declares, in lines of the form
#     // variant: NAME PROFILE [DEFINE...]
# to NAME.dxbc beside the source, or checks that the committed bytecode is what it compiles to.
set -euo pipefail

export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;d3dcompiler_47=n"
status=0
while IFS=' ' read -r source name profile defines; do
    bytecode=$(dirname "$source")/$name.dxbc
    # shellcheck disable=SC2086
    wine build/bin/compile_shaders.exe 'Z:\opt\shader-compiler\d3dcompiler_47.dll' \
        "$source" "$profile" 'Z:\tmp\shader.dxbc' $defines </dev/null
    if [[ $1 == write ]]; then
        cmp -s /tmp/shader.dxbc "$bytecode" || cp /tmp/shader.dxbc "$bytecode"
    elif ! cmp -s /tmp/shader.dxbc "$bytecode"; then
        echo "$bytecode does not match $source: run ./dev shaders"
        status=1
    fi
done < <(grep -r --include='*.hlsl' --exclude-dir=build '^// variant: ' . | sed 's|:// variant:||')
exit $status

#!/usr/bin/env bash
# Holds every #include of the project's own headers to the layer map in
# cmake/layers.cmake: a file may include its own folder's headers and those
# of the layers its layer may call, directly or through another. A test or
# test helper may also include the platform's fakes and what its folder's
# test program links (tolvex_layer_test_uses_*). Each include across the
# layers is printed as file:line: and the check fails.
#
# Usage: scripts/check-includes.sh [source folder]
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
map=$root/cmake/layers.cmake

# The values of set(NAME values...) in the map, one set() to a line.
valueOf() { sed -n "s/^set($1\(\( [^)]*\)\{0,1\}\))$/\2/p" "$map" | head -1; }

read -r -a layers <<<"$(valueOf tolvex_layers)"
declare -A folderOf uses testUses layerOfFolder
for layer in "${layers[@]}"; do
    folder=$(valueOf "tolvex_layer_folder_$layer")
    folderOf[$layer]=${folder:-$layer}
    layerOfFolder[${folderOf[$layer]}]=$layer
    uses[$layer]=$(valueOf "tolvex_layer_uses_$layer")
    testUses[$layer]=$(valueOf "tolvex_layer_test_uses_$layer")
done
# The programs and suites outside the layers, the layers they stand on, and
# (for the suites, which are all test code) the fakes.
declare -A programUses=(
    [dsz]="dsz_common"
    [tests]="door"
    [bench]="door"
    [fuzz]="door"
)
declare -A programFolders=(
    [tests]="platform/fake"
    [bench]="platform/fake"
    [fuzz]="platform/fake"
)

# The layers below `layer`, itself included.
reach() {
    local -A seen=()
    local todo=("$@") layer
    while ((${#todo[@]})); do
        layer=${todo[0]}
        todo=("${todo[@]:1}")
        [[ -n $layer && -z ${seen[$layer]:-} ]] || continue
        seen[$layer]=1
        read -r -a more <<<"${uses[$layer]}"
        todo+=("${more[@]}")
    done
    echo "${!seen[@]}"
}

isTestFile() { [[ $1 =~ (_test\.cpp|_for_tests\.h)$ ]]; }

faults=0
# checkFolder FOLDER LAYERS FOLDERS TEST-LAYERS: every file of FOLDER (not
# below it) may include FOLDER, the folders of LAYERS and of the layers below
# them, and FOLDERS; its tests, also the fakes and TEST-LAYERS.
checkFolder() {
    local folder=$1 layersAllowed=$2 extraFolders=$3 file
    for file in "$root/$folder"/*.cpp "$root/$folder"/*.h; do
        [[ -f $file ]] || continue
        local allowed=" $folder $extraFolders "
        local reached
        if isTestFile "$file"; then
            reached=$(reach $layersAllowed $4)
            allowed+=" platform/fake "
        else
            reached=$(reach $layersAllowed)
        fi
        for layer in $reached; do allowed+=" ${folderOf[$layer]} "; done
        while IFS=: read -r number text; do
            local included=${text#*\"}
            included=${included%%\"*}
            local includedFolder=${included%/*}
            [[ $included == */* ]] || continue
            [[ $allowed == *" $includedFolder "* ]] && continue
            echo "${file#"$root"/}:$number: $text: $folder may not include $includedFolder"
            faults=$((faults + 1))
        done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
    done
}

for layer in "${layers[@]}"; do
    checkFolder "${folderOf[$layer]}" "$layer" "" "${testUses[$layer]}"
done
checkFolder platform/fake platform "" ""
for program in "${!programUses[@]}"; do
    checkFolder "$program" "${programUses[$program]}" "${programFolders[$program]:-}" ""
done
checkFolder tests/robustness door "tests platform/fake" ""
checkFolder bench/system door "bench tests platform/fake" ""

if ((faults)); then
    echo "$faults includes cross the layers (cmake/layers.cmake has the map)" >&2
    exit 1
fi
echo "every include keeps to the layers"

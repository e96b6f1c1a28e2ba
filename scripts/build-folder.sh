# build_folder NAME: the build folder for NAME that the running user can write. build/NAME, unless another user
# (root, when an earlier run went through sudo) owns it: then build/NAME-<user>, or, when the source tree itself is
# not the user's to write, ~/.cache/velmora/NAME.
build_folder() {
    local name=$1 user
    user=$(id -un)
    if [ -w build/"$name" ] || { [ ! -e build/"$name" ] && mkdir -p build 2>/dev/null && [ -w build ]; }; then
        if [ ! -e build/"$name"/CMakeCache.txt ] || [ -w build/"$name"/CMakeCache.txt ]; then
            echo "build/$name"
            return
        fi
    fi
    if mkdir -p build/"$name-$user" 2>/dev/null && [ -w build/"$name-$user" ]; then
        echo "build/$name-$user"
        return
    fi
    mkdir -p "${XDG_CACHE_HOME:-$HOME/.cache}/velmora/$name"
    echo "${XDG_CACHE_HOME:-$HOME/.cache}/velmora/$name"
}

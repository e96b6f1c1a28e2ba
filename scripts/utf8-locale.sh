# Sourced by the scripts: file names are UTF-8 (the tests' and the users'), and Wine's programs and the tools read
# them through the locale. A shell without a UTF-8 locale (a fresh root login has no LANG) gets C.UTF-8, which
# every Debian has; a UTF-8 locale the shell has stays.
utf8_locale_in_use() {
    case "${LC_ALL:-${LC_CTYPE:-${LANG:-}}}" in
    *[Uu][Tt][Ff]-8* | *[Uu][Tt][Ff]8*) return 0 ;;
    *) return 1 ;;
    esac
}
if ! utf8_locale_in_use; then
    if [ -n "${LC_ALL:-}" ]; then
        export LC_ALL=C.UTF-8
    else
        unset LC_CTYPE
        export LANG=C.UTF-8
    fi
fi
unset -f utf8_locale_in_use

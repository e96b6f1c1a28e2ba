# Sourced by the Wine test scripts. A fresh prefix is sometimes not ready after the first boot: boots the prefix
# at $WINEPREFIX again until the caller's prefix_ready succeeds, three times at most; Wine's messages go to LOG.
#   boot_until_ready LOG
boot_until_ready() {
    for attempt in 1 2 3; do
        wineboot -i >>"$1" 2>&1
        wineserver -w
        prefix_ready && return 0
        echo "the Wine prefix is not ready (attempt $attempt); see $1"
        wineserver -k 2>/dev/null
        sleep 2
    done
    return 1
}

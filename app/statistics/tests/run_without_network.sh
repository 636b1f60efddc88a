#!/bin/sh
# Runs a test program in a network namespace of its own, with only a
# loopback device: whatever it sends cannot leave the machine. Exits 77
# (skipped) where namespaces cannot be made.
unshare -rn true 2>/dev/null || exit 77
exec unshare -rn sh -c 'ip link set lo up 2>/dev/null; exec "$@"' sh "$@"

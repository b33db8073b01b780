#!/usr/bin/env bash
# Removes every namespace of the IPv6 tests whose test process has ended: one
# killed or aborted (a sanitizer stops the process at once) never ran its
# own clean-up. CTest runs this after the test, pass or fail.
for ns in $(ip netns list | awk '/^yoriba-slash64-[0-9]+/ {print $1}'); do
  kill -0 "${ns##*-}" 2>/dev/null || ip netns del "$ns"
done
exit 0

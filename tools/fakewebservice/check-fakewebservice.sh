#!/bin/bash
# Starts the fake web service, asks it for the service list and a login as Orrinet does, and
# stops it with SIGINT: it must answer in the service list's format and end with status 0.
# Usage: check-fakewebservice.sh <orrinet-fakewebservice>
set -u
program="$1"
work="$(mktemp -d)"
trap 'kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT

"$program" --address-file "$work/address" >"$work/out" 2>"$work/err" &
pid=$!
for _ in $(seq 100); do
  [ -s "$work/address" ] && break
  kill -0 "$pid" 2>/dev/null || { echo "the service ended at start:"; cat "$work/err"; exit 1; }
  sleep 0.1
done
address="$(cat "$work/address")"
case "$address" in
  http://127.0.0.1:*/ws/) ;;
  *) echo "unexpected address '$address'"; exit 1 ;;
esac
grep -qx "$address" "$work/out" || { echo "the address is not printed"; cat "$work/out"; exit 1; }

port="${address#http://127.0.0.1:}"
port="${port%%/*}"
# One plain HTTP/1.0 request over bash's own TCP client; prints the whole answer.
get() {
  exec 3<>"/dev/tcp/127.0.0.1/$port" || return 1
  printf 'GET %s HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n' "$1" >&3
  timeout 10 cat <&3
  exec 3<&-
}

services="$(get "/ws/api.php?device=remote&ver=5.0.0&opt=services")"
echo "$services" | head -n 1 | grep -q " 200" || { echo "service list not answered:"; echo "$services"; exit 1; }
for expected in "<services>" "<server type=\"cabinet-info\">http://127.0.0.1:$port/" "<uri file=\"mics.dat\">http://127.0.0.1:$port/files/mics.dat</uri>"; do
  echo "$services" | grep -qF "$expected" || { echo "missing '$expected' in:"; echo "$services"; exit 1; }
done
login="$(get "/ws/api.php?device=remote&ver=5.0.0&opt=clp&login=a%40b.c&pwdR=x")"
echo "$login" | tail -n 1 | grep -qx "OK" || { echo "login not accepted:"; echo "$login"; exit 1; }
sizes="$(get "/files/cabinet_sizes.xml")"
echo "$sizes" | grep -q "<cabinet-size " || { echo "no cabinet sizes:"; echo "$sizes"; exit 1; }

kill -INT "$pid"
wait "$pid"
status=$?
[ "$status" = 0 ] || { echo "ended with status $status"; cat "$work/err"; exit 1; }
[ ! -e "$work/address" ] || { echo "the address file is left behind"; exit 1; }
echo "fake web service: answered and stopped"

#!/bin/sh
# Writes the installation data into a folder of its own in the temporary folder, removed
# after: the tests run as an account that may write nothing in the build folder but their
# output. Usage: check-installdata.sh <orrinet-installdata>
set -u
folder="$(mktemp -d)" || exit 1
trap 'rm -rf "$folder"' EXIT
"$1" "$folder/installdata"

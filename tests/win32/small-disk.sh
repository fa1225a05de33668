#!/bin/bash
# Mounts a 1 MiB tmpfs and shows it to Wine as drive T:, for the full-disk
# tests, or takes it away again. Mounting needs root; without it the tests
# skip, and this says why.
# Usage: small-disk.sh mount|unmount MOUNT_POINT WINE_PREFIX
set -euo pipefail
action=$1 point=$2 prefix=$3
drive="$prefix/dosdevices/t:"

case $action in
mount)
  mkdir -p "$point"
  if ! mountpoint -q "$point" && ! mount -t tmpfs -o size=1m morvek-small-disk "$point"; then
    echo "cannot mount a tmpfs at $point (needs root): the full-disk tests will skip"
    exit 0
  fi
  # What an interrupted run may have left.
  find "$point" -mindepth 1 -delete
  ln -sfn "$point" "$drive"
  ;;
unmount)
  rm -f "$drive"
  if mountpoint -q "$point"; then umount "$point"; fi
  ;;
esac

#!/bin/sh
# Unpacks dlib's annotated example photos (libdlib19.1's documentation) into
# a scratch folder without installing the package, for bench_facedetect.
#   fetch-dlib-examples.sh [folder]   (default: /tmp/dlib-examples)
set -e
dest=${1:-/tmp/dlib-examples}
mkdir -p "$dest"
cd "$dest"
apt-get download libdlib19.1
dpkg-deb -x libdlib19.1_*.deb .
faces="$dest/usr/share/doc/libdlib19.1/examples/faces"
echo "bench_facedetect $faces/training_with_face_landmarks.xml $faces/testing_with_face_landmarks.xml"

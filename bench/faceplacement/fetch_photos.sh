#!/bin/sh
# Fetches the annotated face photos of dlib's examples (Debian package
# libdlib19.1, PASCAL VOC images with 68 landmarks per face) into FOLDER and
# prints the folder bench_faceplacement reads; beside them a real red-eye
# photo, the example of GIMP's manual (gimp-help-en). Nothing is installed.
# Usage: fetch_photos.sh FOLDER
set -eu
folder=${1:?usage: fetch_photos.sh FOLDER}
mkdir -p "$folder"
cd "$folder"
if [ ! -f faces/testing_with_face_landmarks.xml ]; then
    apt-get download libdlib19.1 >/dev/null
    dpkg-deb -x libdlib19.1_*.deb package
    cp -r package/usr/share/doc/libdlib19.1/examples/faces .
    rm -rf package libdlib19.1_*.deb
fi
# A real red-eye photo: the example of GIMP's manual for its red-eye filter.
if [ ! -f faces/gimp-red-eye-before.jpg ]; then
    apt-get download gimp-help-en >/dev/null
    dpkg-deb --fsys-tarfile gimp-help-en_*.deb |
        tar -xO ./usr/share/gimp/2.0/help/en/images/filters/examples/enhance-red-eye-before.jpg \
            >faces/gimp-red-eye-before.jpg
    rm -f gimp-help-en_*.deb
fi
echo "$folder/faces"

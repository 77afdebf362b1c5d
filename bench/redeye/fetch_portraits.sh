#!/bin/sh
# Fetches the photos bench_redeye reads into FOLDER/pool and prints that
# folder: dlib's annotated faces and bald_guys.jpg (libdlib19.1, with their
# landmark files), the red-eye example of GIMP's manual (gimp-help-en),
# portraits from OpenCV's samples (opencv-doc), scikit-image's astronaut
# (python3-skimage) and a group wallpaper (lomiri-wallpapers-16.04). Nothing
# is installed: each package is downloaded, unpacked aside and removed.
# Usage: fetch_portraits.sh FOLDER
set -eu
folder=${1:?usage: fetch_portraits.sh FOLDER}
mkdir -p "$folder/pool"
cd "$folder"
# take PACKAGE FILE...: copies each named file found in PACKAGE into pool/.
take() {
    package=$1
    shift
    missing=
    for f in "$@"; do
        [ -f "pool/$f" ] || missing=yes
    done
    [ -n "$missing" ] || return 0
    rm -rf unpacked
    apt-get download "$package" >/dev/null
    dpkg-deb -x "$package"_*.deb unpacked
    for f in "$@"; do
        found=$(find unpacked -name "$f" -type f | head -n 1)
        if [ -z "$found" ]; then
            echo "fetch_portraits.sh: $f is not in $package" >&2
            exit 1
        fi
        cp "$found" pool/
    done
    rm -rf unpacked "$package"_*.deb
}
take libdlib19.1 2007_007763.jpg 2008_001009.jpg 2008_001322.jpg 2008_002079.jpg 2008_002470.jpg \
    2008_002506.jpg 2008_004176.jpg 2008_007676.jpg 2009_004587.jpg Tom_Cruise_avp_2014_4.jpg bald_guys.jpg \
    dogs.jpg testing.xml testing_with_face_landmarks.xml training.xml training_with_face_landmarks.xml
take opencv-doc messi5.jpg basketball1.png
take python3-skimage astronaut.png
take lomiri-wallpapers-16.04 friends_by_Aitzol_Berasategi.jpg
# A real red-eye photo: the example of GIMP's manual for its red-eye filter.
if [ ! -f pool/gimp-red-eye-before.jpg ]; then
    take gimp-help-en enhance-red-eye-before.jpg
    mv pool/enhance-red-eye-before.jpg pool/gimp-red-eye-before.jpg
fi
echo "$folder/pool"

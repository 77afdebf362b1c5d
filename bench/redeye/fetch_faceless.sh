#!/bin/sh
# Fetches photos without people into FOLDER/faceless and prints that folder:
# automatic red-eye runs on every photo, and on a photo without a face its
# search of the whole photo must change nothing. Wallpapers (ukui-wallpapers,
# lomiri-wallpapers-16.04 and -20.04, plasma-workspace-wallpapers,
# lxqt-themes), sample photos of OpenCV (opencv-doc) and scikit-image
# (python3-skimage), photographed stamps of Tux Paint
# (tuxpaint-stamps-default), the photos of GIMP's quick tutorials
# (gimp-help-en) without people, the jigsaw photos of palapeli-data, and the
# planetariums' telescope photos of the Moon and planets (kstars-data) and of
# nebulae, galaxies and star clusters (stellarium-data: red round glows on
# black, as near to a flash's red pupils as a photo without a face comes):
# cars, machines, fruit, flowers, insects, animals, a castle, a bridge at
# night, clouds, fog, drops, signs, a stained-glass window, star fields. None
# of them is a photo of bench_enginequality's pool or another shot of one
# (its stereo or edited partner). Each is saved under the name given beside
# it (one package's wallpapers share file names), by which bench_redeye
# splits the halves. Nothing is installed: each package is downloaded,
# unpacked aside and removed (stellarium-data is a 246 MB download).
# Usage: fetch_faceless.sh FOLDER
set -eu
folder=${1:?usage: fetch_faceless.sh FOLDER}
mkdir -p "$folder/faceless"
cd "$folder"
# take PACKAGE PATH NAME [PATH NAME]...: copies each PATH inside PACKAGE to faceless/NAME.
take() {
    package=$1
    shift
    missing=
    path=
    for a in "$@"; do
        if [ -z "$path" ]; then
            path=$a
            continue
        fi
        [ -f "faceless/$a" ] || missing=yes
        path=
    done
    [ -n "$missing" ] || return 0
    rm -rf unpacked
    apt-get download "$package" >/dev/null
    dpkg-deb -x "$package"_*.deb unpacked
    for a in "$@"; do
        if [ -z "$path" ]; then
            path=$a
            continue
        fi
        if [ ! -f "unpacked/$path" ]; then
            echo "fetch_faceless.sh: $path is not in $package" >&2
            exit 1
        fi
        cp "unpacked/$path" "faceless/$a"
        path=
    done
    rm -rf unpacked "$package"_*.deb
}
b=usr/share/backgrounds
take ukui-wallpapers $b/calla.png calla.png $b/string.jpg string.jpg $b/city.png city.png \
    $b/2004default.jpg 2004default.jpg $b/firstgeneration.jpg firstgeneration.jpg $b/the-mouse.jpg the-mouse.jpg \
    $b/rhythm.jpg rhythm.jpg $b/goldfish.png goldfish.png $b/desert.png desert.png \
    $b/focal-ubuntukylin.png focal-ubuntukylin.png $b/rollpaper.png rollpaper.png
take lomiri-wallpapers-16.04 $b/analogpattern_by_Peter_Nerlich.jpg analogpattern.jpg \
    $b/umang_by_Abhishek_Mudgal.jpg umang.jpg
take lomiri-wallpapers-20.04 $b/Fossa_by_Jasper_Roks.jpg Fossa.jpg $b/Infinite-Sea_by_Aury88.jpg Infinite-Sea.jpg \
    $b/Painting-Colors_by__herobrine7gamer.jpg Painting-Colors.jpg
w=usr/share/wallpapers
take plasma-workspace-wallpapers $w/Autumn/contents/images/2560x1600.jpg plasma-Autumn.jpg \
    $w/PastelHills/contents/images/3200x2000.jpg plasma-PastelHills.jpg \
    $w/SafeLanding/contents/images/1622x2880.jpg plasma-SafeLanding.jpg \
    $w/Honeywave/contents/images/1080x1920.jpg plasma-Honeywave.jpg \
    $w/Shell/contents/images/720x1440.jpg plasma-Shell.jpg $w/Flow/contents/images/720x1440.jpg plasma-Flow.jpg \
    $w/Altai/contents/images/1080x1920.png plasma-Altai.png $w/Kokkini/contents/images/3840x2160.png plasma-Kokkini.png \
    $w/Canopee/contents/images/3840x2160.png plasma-Canopee.png \
    $w/Cascade/contents/images/3840x2160.png plasma-Cascade.png
d=usr/share/doc/opencv-doc/examples/data
take opencv-doc $d/chicky_512.png chicky_512.png $d/Blender_Suzanne1.jpg Blender_Suzanne1.jpg \
    $d/starry_night.jpg starry_night.jpg $d/rubberwhale2.png rubberwhale2.png $d/right.jpg right.jpg \
    $d/cards.png cards.png $d/text_defocus.jpg text_defocus.jpg $d/text_motion.jpg text_motion.jpg \
    $d/box_in_scene.png box_in_scene.png $d/pca_test1.jpg pca_test1.jpg $d/left01.jpg left01.jpg \
    $d/right07.jpg right07.jpg $d/WindowsLogo.jpg WindowsLogo.jpg \
    usr/share/doc/opencv-doc/examples/text/scenetext03.jpg scenetext03.jpg
s=usr/lib/python3/dist-packages/skimage/data
take python3-skimage $s/coffee.png coffee.png $s/chelsea.png chelsea.png $s/rocket.jpg rocket.jpg \
    $s/hubble_deep_field.jpg hubble_deep_field.jpg $s/retina.jpg retina.jpg $s/ihc.png ihc.png \
    $s/color.png color.png $s/coins.png coins.png $s/clock_motion.png clock_motion.png $s/horse.png horse.png
t=usr/share/tuxpaint/stamps
take tuxpaint-stamps-default $t/vehicles/emergency/firetruck.png firetruck.png \
    $t/vehicles/race/indycar.png indycar.png $t/vehicles/garbagetruck.png garbagetruck.png \
    $t/vehicles/flight/planes/747.png 747.png $t/vehicles/wheel_tractor.png wheel_tractor.png \
    $t/food/fruit/orange_seville.png orange_seville.png $t/food/fruit/Apricot_whole.png Apricot_whole.png \
    $t/food/pizza.png pizza.png $t/plants/trees/rambutan.png rambutan.png \
    $t/plants/flowers/anemone_red.png anemone_red.png $t/plants/flowers/daffodil.png daffodil.png \
    $t/animals/insects/bee.png bee.png $t/animals/fish/lobster.png lobster.png \
    $t/animals/mammals/hedgehog.png hedgehog.png $t/animals/birds/helmeted_guineafowl.png helmeted_guineafowl.png \
    $t/seasonal/christmas/Roast_turkey.png Roast_turkey.png $t/household/tools/cementmixer.png cementmixer.png \
    $t/vehicles/construction/dumper.png dumper.png $t/vehicles/construction/dumper_mirror.png dumper_mirror.png \
    $t/military/vehicles/bradley.png bradley.png $t/military/vehicles/bradley_mirror.png bradley_mirror.png \
    $t/plants/trees/liberia-palm.png liberia-palm.png $t/plants/thyme.png thyme.png \
    $t/seasonal/christmas/Christmas_Tree_photo.png Christmas_Tree_photo.png \
    $t/town/roadsigns/railroad_crossing.png railroad_crossing.png \
    $t/food/fruit/Cherry_Stella.png Cherry_Stella.png $t/food/fruit/Strawberry2.png Strawberry2.png \
    $t/seasonal/christmas/Candy_cane_photo_1.png Candy_cane_photo_1.png \
    $t/seasonal/christmas/Candy_cane_photo_2.png Candy_cane_photo_2.png $t/naturalforces/fire.png fire.png \
    $t/seasonal/candle.png candle.png $t/household/Lightbulb.png Lightbulb.png \
    $t/vehicles/auto/truck.png truck.png $t/animals/birds/pink_flamingo.png pink_flamingo.png \
    $t/animals/mammals/cats/lion-2.png lion-2.png $t/animals/mammals/cats/tiger_sumatran.png tiger_sumatran.png \
    $t/plants/eggplant.png eggplant.png $t/food/vegetables/corn.png corn.png \
    $t/animals/mammals/pig_golden2.png pig_golden2.png \
    $t/seasonal/christmas/German_Christmas_toy.png German_Christmas_toy.png \
    $t/seasonal/christmas/Mince_Pie.png Mince_Pie.png \
    $t/hobbies/music/string/guitar_electric.png guitar_electric.png \
    $t/hobbies/music/percussion/drum_tomtom_floor.png drum_tomtom_floor.png \
    $t/military/vehicles/infantry-stryker.png infantry-stryker.png \
    $t/military/vehicles/f22_raptor.png f22_raptor.png $t/space/voyager2.png voyager2.png \
    $t/naturalforces/explosion.png explosion.png
g=usr/share/gimp/2.0/help/en/images/tutorials
take gimp-help-en $g/quickie-rotate-example-source.jpg quickie-rotate-example-source.jpg \
    $g/quickie-jpeg-example.jpg quickie-jpeg-example.jpg \
    $g/quickie-remove-background-source.jpg quickie-remove-background-source.jpg \
    $g/quickie-crop-example-source.jpg quickie-crop-example-source.jpg $g/quickie-scale-example.jpg quickie-scale-example.jpg
take imagemagick-6-doc usr/share/doc/imagemagick-6-common/html/images/frame.jpg frame.jpg
l=usr/share/lxqt/wallpapers
take lxqt-themes $l/Butterfly-Kenneth-Wimer.jpg lxqt-Butterfly-Kenneth-Wimer.jpg \
    $l/after-the-rain.jpg lxqt-after-the-rain.jpg $l/appleflower.png lxqt-appleflower.png \
    $l/butterfly.png lxqt-butterfly.png $l/cloud.png lxqt-cloud.png $l/drop.png lxqt-drop.png \
    $l/flowers.png lxqt-flowers.png $l/fog.jpg lxqt-fog.jpg $l/this-is-not-windows.jpg lxqt-this-is-not-windows.jpg \
    $l/Valendas.png lxqt-Valendas.png $l/beam.png lxqt-beam.png
c=usr/share/palapeli/collection
take palapeli-data $c/castle-maintenon.jpg castle-maintenon.jpg $c/cincinnati-bridge.jpg cincinnati-bridge.jpg \
    $c/citrus-fruits.jpg citrus-fruits.jpg $c/european-honey-bee.jpg european-honey-bee.jpg \
    $c/panther-chameleon-female.jpg panther-chameleon-female.jpg
k=usr/share/kstars/textures
take kstars-data $k/moon10.png kstars-moon10.png $k/jupiter.png kstars-jupiter.png $k/mars.png kstars-mars.png
n=usr/share/stellarium/nebulae/default
take stellarium-data $n/n7000.png n7000.png $n/n2506-vasey.png n2506-vasey.png $n/m51-vasey.png m51-vasey.png \
    $n/rcw32.png rcw32.png $n/darkshark-vasey.png darkshark-vasey.png $n/m15-vasey.png m15-vasey.png \
    $n/m31.png m31.png $n/n2170.png n2170.png $n/sh2-188-vasey.png sh2-188-vasey.png \
    $n/ic405-vasey.png ic405-vasey.png $n/ic443-vasey.png ic443-vasey.png $n/ic434.png ic434.png \
    $n/m42.png m42.png $n/n7635-vasey.png n7635-vasey.png $n/sh2-240.png sh2-240.png $n/n7822.png n7822.png \
    $n/ic2944.png ic2944.png $n/ic1396.png ic1396.png $n/n2244.png n2244.png $n/ic1805.png ic1805.png \
    $n/pleiades.png pleiades.png $n/GammaCygni-vasey.png GammaCygni-vasey.png $n/m20.png m20.png \
    $n/etaCarinae.png etaCarinae.png $n/n6888.png n6888.png $n/n7023.png n7023.png $n/m8.png m8.png \
    $n/m78.png m78.png $n/n6960.png n6960.png $n/ic2118-1.png ic2118-1.png
echo "$folder/faceless"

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
# black, as near to a flash's red pupils as a photo without a face comes).
# Then red round things side by side that a search for a pair of pupils
# could take for eyes: Scratch's backdrop photos and photographed costumes
# (scratch: red zinnias, a playground's red balls, a skyline at night with
# its red lamps, red curtains, a fire hydrant, cars with their tail lights, a
# red street sweeper), Tux Paint's template photos (tuxpaint-data: bark,
# rock, sea, trees, a lighthouse, a mill's gears), the demo album of
# KPhotoAlbum without its people (kphotoalbum: a dog, a rabbit, an aquarium,
# an airfield in snow, a sunset), the sample photos of puzzle-jigsaw (a cat
# and a tiger, their eyes wide open), CImg's red parrot (cimg-examples) and
# the Maldives login photo (sddm-theme-maldives): cars, machines, fruit,
# flowers, insects, animals, a castle, a bridge at night, clouds, fog,
# drops, signs, a stained-glass window, star fields. None of them is a
# photo of bench_enginequality's pool or another shot of one (its stereo or
# edited partner). Each is saved under the name given beside it (one
# package's wallpapers share file names), by which bench_redeye splits the
# halves. Nothing is installed: each package is downloaded, unpacked aside
# and removed (stellarium-data is a 246 MB download, scratch 26 MB).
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
m=usr/share/scratch/Media/Backgrounds
take scratch $m/Outdoors/atom-playground.jpg scratch-atom-playground.jpg \
    $m/Outdoors/bench-with-view.jpg scratch-bench-with-view.jpg $m/Outdoors/boardwalk.jpg scratch-boardwalk.jpg \
    $m/Outdoors/brick-wall-and-stairs.jpg scratch-brick-wall-and-stairs.jpg \
    $m/Outdoors/brick-wall1.jpg scratch-brick-wall1.jpg $m/Outdoors/brick-wall2.jpg scratch-brick-wall2.jpg \
    $m/Outdoors/building-at-mit.jpg scratch-building-at-mit.jpg \
    $m/Outdoors/city-with-water.jpg scratch-city-with-water.jpg \
    $m/Outdoors/city-with-water2.jpg scratch-city-with-water2.jpg \
    $m/Outdoors/hallway_outdoors.jpg scratch-hallway_outdoors.jpg $m/Outdoors/hay_field.jpg scratch-hay_field.jpg \
    $m/Outdoors/houses.jpg scratch-houses.jpg $m/Outdoors/mansion.jpg scratch-mansion.jpg \
    $m/Outdoors/pool.jpg scratch-pool.jpg $m/Outdoors/route66.jpg scratch-route66.jpg \
    $m/Outdoors/silos.jpg scratch-silos.jpg $m/Outdoors/the-movies.jpg scratch-the-movies.jpg \
    $m/Outdoors/train-tracks1.jpg scratch-train-tracks1.jpg $m/Outdoors/train-tracks2.jpg scratch-train-tracks2.jpg \
    $m/Outdoors/village.jpg scratch-village.jpg $m/Outdoors/wooden-house.jpg scratch-wooden-house.jpg \
    $m/Nature/flower-bed.jpg scratch-flower-bed.jpg $m/Nature/forest.jpg scratch-forest.jpg \
    $m/Nature/garden-rock.jpg scratch-garden-rock.jpg $m/Nature/grand-canyon.jpg scratch-grand-canyon.jpg \
    $m/Nature/gravel-desert.jpg scratch-gravel-desert.jpg $m/Nature/hill.jpg scratch-hill.jpg \
    $m/Nature/lake.jpg scratch-lake.jpg $m/Nature/moon.jpg scratch-moon.jpg $m/Nature/pathway.jpg scratch-pathway.jpg \
    $m/Nature/tree.jpg scratch-tree.jpg $m/Nature/water-and-rocks.jpg scratch-water-and-rocks.jpg \
    $m/Nature/wave.jpg scratch-wave.jpg $m/Nature/flowers.gif scratch-flowers.gif \
    $m/Indoors/chalkboard.jpg scratch-chalkboard.jpg $m/Indoors/kitchen.jpg scratch-kitchen.jpg \
    $m/Sports/basketball-court1-a.jpg scratch-basketball-court1-a.jpg \
    $m/Sports/basketball-court1-b.jpg scratch-basketball-court1-b.jpg \
    $m/Sports/playing-field.jpg scratch-playing-field.jpg $m/Sports/tennis-backboard.jpg scratch-tennis-backboard.jpg \
    usr/share/scratch/Media/Costumes/Transportation/car-blue.gif scratch-car-blue.gif \
    usr/share/scratch/Media/Costumes/Transportation/car-bug.gif scratch-car-bug.gif \
    usr/share/scratch/Media/Costumes/Transportation/car-cow.gif scratch-car-cow.gif \
    usr/share/scratch/Media/Costumes/Transportation/bus.gif scratch-bus.gif \
    usr/share/scratch/Media/Costumes/Transportation/street-cleaner-mit.png scratch-street-cleaner-mit.png \
    usr/share/scratch/Media/Costumes/Things/fire-hydrant.gif scratch-fire-hydrant.gif \
    usr/share/scratch/Media/Costumes/Things/flower-vase.gif scratch-flower-vase.gif \
    usr/share/scratch/Media/Costumes/Things/fruit_platter.gif scratch-fruit_platter.gif
u=usr/share/tuxpaint/templates
take tuxpaint-data $u/burnt_bark.jpg tuxpaint-burnt_bark.jpg $u/cliff.jpg tuxpaint-cliff.jpg \
    $u/corn_maze.jpg tuxpaint-corn_maze.jpg $u/jellyfish.jpg tuxpaint-jellyfish.jpg \
    $u/lighthouse.jpg tuxpaint-lighthouse.jpg $u/mossy_bark.jpg tuxpaint-mossy_bark.jpg \
    $u/mossy_log.jpg tuxpaint-mossy_log.jpg $u/mudstone.jpg tuxpaint-mudstone.jpg \
    $u/ocean_splash.jpg tuxpaint-ocean_splash.jpg $u/ocean_waves.jpg tuxpaint-ocean_waves.jpg \
    $u/redwoods_above.jpg tuxpaint-redwoods_above.jpg $u/rocks.jpg tuxpaint-rocks.jpg $u/sheep.jpg tuxpaint-sheep.jpg \
    $u/spiders_web.jpg tuxpaint-spiders_web.jpg $u/sun_behind_clouds.jpg tuxpaint-sun_behind_clouds.jpg \
    $u/sun_behind_leaves.jpg tuxpaint-sun_behind_leaves.jpg $u/trees_above.jpg tuxpaint-trees_above.jpg \
    $u/trees_at_dusk.jpg tuxpaint-trees_at_dusk.jpg $u/wool_mill_machine.jpg tuxpaint-wool_mill_machine.jpg \
    usr/share/tuxpaint/starters/reef-back.png tuxpaint-reef-back.png
a=usr/share/kphotoalbum/demo
take kphotoalbum $a/blackie.jpg kpa-blackie.jpg $a/donna.jpg kpa-donna.jpg $a/grand_canyon_3.jpg kpa-grand_canyon_3.jpg \
    $a/skagen.jpg kpa-skagen.jpg $a/skagen_2.jpg kpa-skagen_2.jpg $a/snow.jpg kpa-snow.jpg $a/spiff.jpg kpa-spiff.jpg \
    $a/spiff_2.jpg kpa-spiff_2.jpg $a/sunset.jpg kpa-sunset.jpg
take puzzle-jigsaw usr/share/puzzle-jigsaw/samples/pexels-photo-302304.jpeg jigsaw-tiger.jpg \
    usr/share/puzzle-jigsaw/samples/cat-animal-cat-portrait-mackerel.jpg jigsaw-cat.jpg
take cimg-examples usr/share/doc/cimg-dev/examples/img/parrot.ppm cimg-parrot.ppm
take sddm-theme-maldives usr/share/sddm/themes/maldives/background.jpg maldives.jpg
echo "$folder/faceless"

#!/bin/sh
# Checks the installed tree and the Debian package with the desktop's own tools; one check per
# run, named by the first argument. CTest gives PASEO_BUILD_DIR (the build tree),
# PASEO_WORK_DIR (where the tree and the package go), PASEO_APP_ID and PASEO_MIME_LOOKUP.
set -eu
build=$PASEO_BUILD_DIR
work=$PASEO_WORK_DIR
id=$PASEO_APP_ID
tree=$work/tree
export LC_ALL=C.UTF-8

fail() { echo "FAIL: $*" >&2; exit 1; }

case "$1" in
install)
  rm -rf "$tree"
  cmake --install "$build" --prefix "$tree" >/dev/null
  ;;

desktop_entry)
  entry=$tree/share/applications/$id.desktop
  out=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $out"
  [ -z "$out" ] || fail "desktop-file-validate: $out"
  for key in 'Name=' 'Name\[es\]=' 'Comment=' 'Comment\[es\]=' 'MimeType=application/x-paseo-walkthrough;' 'MimeType=.*;model/gltf-binary;' 'MimeType=.*;model/obj;' \
             'MimeType=.*;model/vnd.collada+xml;' 'MimeType=.*;application/x-fbx;' 'MimeType=.*;model/x-ply;' 'MimeType=.*;model/stl;' "Icon=$id\$"; do
    grep -q "^$key" "$entry" || fail "$entry has no $key"
  done
  ;;

metainfo)
  appstreamcli validate --no-net "$tree/share/metainfo/$id.metainfo.xml"
  ;;

mime)
  # The lookup a desktop makes: the installed description compiled with the system's own by
  # update-mime-database, then a file's type by its name and content as GLib's reference
  # implementation finds it (Qt 6.4's lookup takes the first folder with a matching name).
  rm -rf "$work/mime" && mkdir -p "$work/mime/share/mime/packages" "$work/mime/home" "$work/mime/files"
  cp "$tree/share/mime/packages/$id.xml" "$work/mime/share/mime/packages/"
  update-mime-database "$work/mime/share/mime" 2>/dev/null
  cd "$work/mime/files"
  printf '[General]\r\nFile=escena.json\r\nMaterials=materiales.mat\r\n' >walk.scn
  cp walk.scn WALK.SCN
  cp walk.scn walkthrough
  printf '\357\273\277[General]\nNumber_of_Mallas=2\n' >bom-walkthrough
  printf '[General]\nViewMode=1\n' >somerc
  printf '[gd_scene load_steps=2 format=3]\n' >godot.scn
  printf '<?xml version="1.0"?>\n<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1"/>\n' >casa.dae
  printf 'ply\nformat ascii 1.0\nend_header\n' >casa.ply
  printf 'Kaydara FBX Binary  \0\032\0' >casa.fbx
  printf 'solid casa\nendsolid casa\n' >casa.stl
  found=$(for f in walk.scn WALK.SCN walkthrough bom-walkthrough somerc godot.scn casa.dae casa.ply casa.fbx casa.stl; do
    type=$(XDG_DATA_HOME="$work/mime/home" XDG_DATA_DIRS="$work/mime/share:/usr/share" \
           gio info --attributes=standard::content-type "$f" | sed -n 's/^ *standard::content-type: //p')
    echo "$f: $type"
  done)
  expected="walk.scn: application/x-paseo-walkthrough
WALK.SCN: application/x-paseo-walkthrough
walkthrough: application/x-paseo-walkthrough
bom-walkthrough: application/x-paseo-walkthrough
somerc: text/plain
godot.scn: application/x-godot-scene
casa.dae: model/vnd.collada+xml
casa.ply: model/x-ply
casa.fbx: application/x-fbx
casa.stl: model/stl"
  [ "$found" = "$expected" ] || fail "MIME types found:
$found
expected:
$expected"
  ;;

man_pages)
  # Every installed program has its page; each renders without a warning and names every
  # option of the program's --help.
  for program in "$tree"/bin/*; do
    name=$(basename "$program")
    page=$tree/share/man/man1/$name.1.gz
    [ -f "$page" ] || fail "$name has no manual page"
    warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$name.1: $warnings"
    text=$(MANWIDTH=200 man -l "$page" 2>/dev/null)
    for option in $("$program" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
      printf '%s\n' "$text" | grep -q -- "$option" || fail "$name.1 does not mention $option"
    done
  done
  ;;

icons)
  [ -f "$tree/share/icons/hicolor/scalable/apps/$id.svg" ] || fail "no scalable icon"
  for size in 16 24 32 48 64 128 256; do
    png=$tree/share/icons/hicolor/${size}x${size}/apps/$id.png
    file "$png" | grep -q "PNG image data, $size x $size," || fail "$png: $(file "$png")"
  done
  ;;

runs_without_sources)
  # From a folder far from the source tree, the installed programs find the sample.
  rm -rf "$work/elsewhere" && mkdir -p "$work/elsewhere" && cd "$work/elsewhere"
  report=$(LIBGL_ALWAYS_SOFTWARE=1 "$tree/bin/paseo" --headless --sample --size=64x36 --report=-)
  printf '%s\n' "$report" | grep -q '"sceneLoaded": true' || fail "the sample did not load: $report"
  printf '%s\n' "$report" | grep -q '"errors": \[\]' || fail "the sample loaded with errors: $report"
  "$tree/bin/paseo-info" --no-materials "$tree/share/paseo/samples/paseo.scn" >/dev/null \
    || fail "paseo-info could not read the installed sample"
  ;;

package)
  rm -rf "$work/package"
  cpack --config "$build/CPackConfig.cmake" -B "$work/package" >/dev/null
  ;;

package_contents)
  deb=$(ls "$work"/package/*.deb)
  contents=$(dpkg-deb --contents "$deb" | awk '{ print $6 }' | sed 's|^\./||')
  missing=$(cd "$tree" && find . ! -type d | sed 's|^\./|usr/|' | while read -r f; do
    printf '%s\n' "$contents" | grep -qx -- "$f" || echo "$f"
  done)
  [ -z "$missing" ] || fail "installed but not in $(basename "$deb"):
$missing"
  depends=$(dpkg-deb --field "$deb" Depends)
  printf '%s\n' "$depends" | grep -q 'libqt6widgets6' || fail "Depends lacks the Qt libraries: $depends"
  ;;

lintian)
  lintian --fail-on error --tag-display-limit 0 "$work"/package/*.deb
  ;;

*)
  fail "unknown check $1"
  ;;
esac

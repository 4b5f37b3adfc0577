# Sourced by the install tests. `cmake --install` rewrites the build tree's
# install_manifest.txt with the files it installed last, and the README's
# uninstall step reads that list: a test that installs somewhere of its own
# keeps the list and puts it back as it found it (or absent) on its way out.

# Keeps BUILD's manifest, if any, in the folder KEEP.
keep_manifest() {
  manifest_path=$1/install_manifest.txt
  manifest_copy=$2/install_manifest.kept
  if [ -e "$manifest_path" ]; then cp -p "$manifest_path" "$manifest_copy"; fi
}

# Puts the manifest that keep_manifest kept back in place.
restore_manifest() {
  if [ -e "$manifest_copy" ]; then
    cp -p "$manifest_copy" "$manifest_path"
  else
    rm -f "$manifest_path"
  fi
}

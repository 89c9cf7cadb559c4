#!/bin/bash
# Signs a folder of files for the update server, so the main program and the
# updater accept them:
#   tools/update-signieren.sh schluessel KEY.pem
#       makes an Ed25519 key pair (private key in KEY.pem, mode 0600) and
#       prints the public key as the text of the setting "Schluessel" of the
#       key "Update\" of the settings store.
#   tools/update-signieren.sh liste KEY.pem FOLDER
#       writes FOLDER/GUpdate.sha256 (the SHA-256 of every file below FOLDER,
#       paths relative to it) and FOLDER/GUpdate.sig (its signature). Run it
#       after every change of the served files, then upload the whole folder.
set -euo pipefail

case "${1:-}" in
  schluessel)
    key=${2:?usage: $0 schluessel KEY.pem}
    (umask 077 && openssl genpkey -algorithm ed25519 -out "$key")
    echo "$(openssl pkey -in "$key" -pubout -outform DER | tail -c 32 | base64)"
    ;;
  liste)
    key=$(realpath "${2:?usage: $0 liste KEY.pem FOLDER}")
    cd "${3:?usage: $0 liste KEY.pem FOLDER}"
    find . -type f ! -path ./GUpdate.sha256 ! -path ./GUpdate.sig ! -name '.GUpdate.*' -print0 |
      LC_ALL=C sort -z | xargs -0 -r sha256sum -- | sed 's#^\([0-9a-f]*\)  \./#\1  #' > .GUpdate.sha256.neu
    openssl pkeyutl -sign -inkey "$key" -rawin -in .GUpdate.sha256.neu -out .GUpdate.sig.neu
    mv .GUpdate.sha256.neu GUpdate.sha256
    mv .GUpdate.sig.neu GUpdate.sig
    ;;
  *)
    echo "usage: $0 schluessel KEY.pem | liste KEY.pem FOLDER" >&2
    exit 2
    ;;
esac

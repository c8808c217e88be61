# Build-time settings. There is no configuration file and nothing at run time
# overrides these values.
set(ZENVARO_SERVICE_HOST "zenvaro.app" CACHE STRING
    "Host name of the web service; the client talks to https://<host>")
# Base64 of the minisign public-key file of the release key (152 characters).
# The secret half is kept off the repository by whoever signs releases.
set(ZENVARO_UPDATE_PUBKEY
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgNDNDM0IxQjAxMEFBNTQ5MwpSV1NUVktvUXNMSERReDJubktuMGF5dUt4YWhkNzNDSzFPMFoxeGFZbVN2ZldBRjhOUWhHTkdQWgo="
    CACHE STRING "Base64 minisign public key that update signatures are checked against")

# How this copy is packaged, which picks its entry in the release manifest:
# "nsis" (executable installer), "msi" (Windows Installer package), "deb"
# (Debian package, debian/rules sets it) or empty when unknown.
set(ZENVARO_PACKAGING_KIND "nsis" CACHE STRING "Installer kind this build is shipped as: nsis, msi, deb or empty")
set_property(CACHE ZENVARO_PACKAGING_KIND PROPERTY STRINGS nsis msi deb "")

string(LENGTH "${ZENVARO_UPDATE_PUBKEY}" _zenvaro_pubkey_length)
if(NOT _zenvaro_pubkey_length EQUAL 152)
  message(FATAL_ERROR "ZENVARO_UPDATE_PUBKEY must be 152 characters of base64, got ${_zenvaro_pubkey_length}")
endif()
if(NOT ZENVARO_PACKAGING_KIND MATCHES "^(nsis|msi|deb|)$")
  message(FATAL_ERROR "ZENVARO_PACKAGING_KIND must be nsis, msi, deb or empty")
endif()
if(NOT ZENVARO_SERVICE_HOST MATCHES "^[a-z0-9]([a-z0-9.-]*[a-z0-9])?$")
  message(FATAL_ERROR "ZENVARO_SERVICE_HOST must be a lower-case host name")
endif()
# Development and test builds only: the unencrypted secret key matching
# ZENVARO_UPDATE_PUBKEY, with which the development service signs the releases
# the update scenarios publish. Empty for a release build.
set(ZENVARO_DEV_UPDATE_SECRET_KEY "" CACHE FILEPATH
    "Secret minisign key of a development build's update key pair (tests only)")

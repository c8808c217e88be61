# shellcheck shell=bash
# Test certificate authority and name resolution for the service host.

# sandbox_make_certs DIR HOST: a fresh CA (DIR/ca.pem) and a server certificate
# for HOST and www.HOST signed by it (DIR/server.pem, DIR/server.key).
sandbox_make_certs() {
  local dir=$1 host=$2
  mkdir -p "$dir"
  local ec=(-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -noenc)
  openssl req -x509 "${ec[@]}" -days 2 -keyout "$dir/ca.key" -out "$dir/ca.pem" \
    -subj "/O=Zenvaro sandbox/CN=Zenvaro sandbox test CA" \
    -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" 2>"$dir/openssl.log" ||
    sandbox_fail "could not create the test CA: $(cat "$dir/openssl.log")"
  openssl req -new "${ec[@]}" -keyout "$dir/server.key" -out "$dir/server.csr" \
    -subj "/O=Zenvaro sandbox/CN=$host" 2>"$dir/openssl.log" ||
    sandbox_fail "could not create the server key: $(cat "$dir/openssl.log")"
  printf '%s\n' \
    "subjectAltName=DNS:$host,DNS:www.$host" \
    "basicConstraints=critical,CA:FALSE" \
    "keyUsage=critical,digitalSignature" \
    "extendedKeyUsage=serverAuth" >"$dir/server.ext"
  openssl x509 -req -in "$dir/server.csr" -CA "$dir/ca.pem" -CAkey "$dir/ca.key" \
    -set_serial "0x$(openssl rand -hex 16)" -days 2 -extfile "$dir/server.ext" \
    -out "$dir/server.pem" 2>"$dir/openssl.log" ||
    sandbox_fail "could not sign the server certificate: $(cat "$dir/openssl.log")"
  # The same names on a certificate no one in the sandbox trusts, which the
  # service serves when a test switches it to "untrusted".
  openssl req -x509 "${ec[@]}" -days 2 -keyout "$dir/untrusted.key" -out "$dir/untrusted.pem" \
    -subj "/O=Untrusted/CN=$host" -addext "subjectAltName=DNS:$host,DNS:www.$host" 2>"$dir/openssl.log" ||
    sandbox_fail "could not create the untrusted certificate: $(cat "$dir/openssl.log")"
}

# sandbox_trust_ca DIR: makes DIR/ca.pem trusted system-wide in this mount
# namespace. libcurl (OpenSSL) and GnuTLS read the bundle file; OpenSSL's
# directory lookup reads the hash links, so both are provided.
sandbox_trust_ca() {
  local dir=$1 certs=$1/etc-ssl-certs
  cp -a /etc/ssl/certs "$certs"
  # The copy may be a link into the system's files; never write through it.
  rm -f "$certs/ca-certificates.crt"
  cat /etc/ssl/certs/ca-certificates.crt "$dir/ca.pem" >"$certs/ca-certificates.crt"
  cp "$dir/ca.pem" "$certs/zenvaro-sandbox-ca.pem"
  local hash n=0
  hash=$(openssl x509 -hash -noout -in "$dir/ca.pem")
  while [[ -e $certs/$hash.$n ]]; do
    n=$((n + 1))
  done
  ln -s zenvaro-sandbox-ca.pem "$certs/$hash.$n"
  mount --bind "$certs" /etc/ssl/certs
}

# sandbox_resolve_host FILE HOST: HOST and www.HOST resolve to 127.0.0.1.
sandbox_resolve_host() {
  local file=$1 host=$2
  printf '%s\n' \
    "127.0.0.1	localhost" \
    "::1	localhost ip6-localhost ip6-loopback" \
    "127.0.1.1	$(hostname)" \
    "127.0.0.1	$host www.$host" >"$file"
  mount --bind "$file" /etc/hosts
}

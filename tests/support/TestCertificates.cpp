/*
 * Builds a two-certificate chain through OpenSSL and returns it as PEM text. Each certificate goes
 * through the same order of steps: a key, the fields common to both, the issuer name, the
 * extensions, and last the signature over all of it. The CA is finished first, because the server
 * certificate takes its issuer name and key identifier from it. Keys, certificates, extensions and
 * BIOs sit in Owned handles, so a check that throws midway still frees them.
 */
#include "support/TestCertificates.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <functional>
#include <memory>
#include <stdexcept>

namespace kelvo::test {
namespace {

// One deleter with an overload per OpenSSL type: unique_ptr calls it with its own pointer type,
// and overload resolution picks the matching free function.
struct Free {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
  void operator()(X509* p) const { X509_free(p); }
  void operator()(BIO* p) const { BIO_free(p); }
  void operator()(X509_EXTENSION* p) const { X509_EXTENSION_free(p); }
};
template <class T>
using Owned = std::unique_ptr<T, Free>;

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("TestCertificates: ") + what);
}

Owned<EVP_PKEY> newKey() {
  Owned<EVP_PKEY> key(EVP_EC_gen("P-256"));
  check(key != nullptr, "key generation");
  return key;
}

// The context gives OpenSSL both certificates, which the values "hash" and "keyid" are computed
// from, so cert must already have its public key. X509_add_ext stores a copy, so ext is still
// freed here; -1 appends it.
void addExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  Owned<X509_EXTENSION> ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str()));
  check(ext && X509_add_ext(cert, ext.get(), -1) == 1, "certificate extension");
}

Owned<X509> newCertificate(const char* commonName, EVP_PKEY* key) {
  Owned<X509> cert(X509_new());
  check(cert != nullptr, "certificate");
  // The version field counts from zero: 2 means X.509 v3, the version that allows extensions.
  X509_set_version(cert.get(), 2);
  unsigned char serial[16];
  check(RAND_bytes(serial, sizeof serial) == 1, "serial");
  // With the top bit clear the serial is a positive DER integer of at most 16 bytes; a set bit
  // would need a leading zero byte.
  serial[0] &= 0x7f;
  BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
  check(bn && BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get())), "serial");
  BN_free(bn);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 2 * 24 * 3600);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
  check(X509_set_pubkey(cert.get(), key) == 1, "public key");
  return cert;
}

std::string pem(const std::function<int(BIO*)>& write) {
  Owned<BIO> bio(BIO_new(BIO_s_mem()));
  check(bio && write(bio.get()) == 1, "PEM");
  char* data = nullptr;
  long n = BIO_get_mem_data(bio.get(), &data);
  // The bytes belong to the memory BIO and aren't null-terminated, so they are copied by length
  // before bio is freed.
  return std::string(data, static_cast<std::size_t>(n));
}

}  // namespace

TestCertificates TestCertificates::make(const std::vector<std::string>& dnsNames) {
  Owned<EVP_PKEY> caKey = newKey();
  Owned<X509> ca = newCertificate("Kelvo Test CA", caKey.get());
  X509_set_issuer_name(ca.get(), X509_get_subject_name(ca.get()));
  addExtension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE");
  addExtension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
  addExtension(ca.get(), ca.get(), NID_subject_key_identifier, "hash");
  check(X509_sign(ca.get(), caKey.get(), EVP_sha256()) > 0, "CA signature");

  Owned<EVP_PKEY> key = newKey();
  Owned<X509> cert = newCertificate(dnsNames.empty() ? "localhost" : dnsNames.front().c_str(), key.get());
  X509_set_issuer_name(cert.get(), X509_get_subject_name(ca.get()));
  std::string alt = "IP:127.0.0.1";
  for (const std::string& n : dnsNames) alt += ",DNS:" + n;
  addExtension(cert.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE");
  addExtension(cert.get(), ca.get(), NID_key_usage, "critical,digitalSignature");
  addExtension(cert.get(), ca.get(), NID_ext_key_usage, "serverAuth");
  addExtension(cert.get(), ca.get(), NID_subject_alt_name, alt);
  // "keyid" copies the CA's subject key identifier, so that extension must be on the CA by now.
  addExtension(cert.get(), ca.get(), NID_authority_key_identifier, "keyid");
  check(X509_sign(cert.get(), caKey.get(), EVP_sha256()) > 0, "certificate signature");

  TestCertificates out;
  out.caPEM = pem([&](BIO* b) { return PEM_write_bio_X509(b, ca.get()); });
  out.certPEM = pem([&](BIO* b) { return PEM_write_bio_X509(b, cert.get()); });
  out.keyPEM =
      pem([&](BIO* b) { return PEM_write_bio_PrivateKey(b, key.get(), nullptr, nullptr, 0, nullptr, nullptr); });
  return out;
}

}  // namespace kelvo::test

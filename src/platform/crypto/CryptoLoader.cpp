// libcrypto, loaded when the first MAC or cipher needs it (digests are our
// own, crypto/Digest.h). Linked at start-up, its relocations would be applied,
// and megabytes of it touched, by every run of the program, though a ride
// needs neither.
// The calls the application makes are defined here, hidden from other
// objects, and pass straight on to the library's own.
//
// Without the library every call fails as OpenSSL reports failure: null
// objects, 0 results, sizes of 0; callers treat that as a failed operation.

// What the OpenSSL headers include, declared first as usual: only OpenSSL's own functions are hidden.
#include <dlfcn.h>
#include <inttypes.h>
#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include <mutex>

#pragma GCC visibility push(hidden)
#include <openssl/evp.h>
#include <openssl/params.h>
#pragma GCC visibility pop

#include "ns/LazyLibrary.h"

namespace {

ns::LazyLibrary& library() {
  static ns::LazyLibrary lib("libcrypto.so.3", "crypto: libcrypto cannot be loaded (%s); digests and ciphers fail");
  return lib;
}

// The library's own definition of `name`, or nullptr.
template <class F>
F real(const char* name) {
  return library().symbol<F>(name);
}

#define KELVO_CRYPTO_REAL(name) static const auto fn = real<decltype(&::name)>(#name)

}  // namespace

extern "C" {

EVP_MAC* EVP_MAC_fetch(OSSL_LIB_CTX* libctx, const char* algorithm, const char* properties) {
  KELVO_CRYPTO_REAL(EVP_MAC_fetch);
  return fn ? fn(libctx, algorithm, properties) : nullptr;
}

void EVP_MAC_free(EVP_MAC* mac) {
  KELVO_CRYPTO_REAL(EVP_MAC_free);
  if (fn) fn(mac);
}

EVP_MAC_CTX* EVP_MAC_CTX_new(EVP_MAC* mac) {
  KELVO_CRYPTO_REAL(EVP_MAC_CTX_new);
  return fn ? fn(mac) : nullptr;
}

void EVP_MAC_CTX_free(EVP_MAC_CTX* ctx) {
  KELVO_CRYPTO_REAL(EVP_MAC_CTX_free);
  if (fn) fn(ctx);
}

int EVP_MAC_init(EVP_MAC_CTX* ctx, const unsigned char* key, size_t keylen, const OSSL_PARAM params[]) {
  KELVO_CRYPTO_REAL(EVP_MAC_init);
  return fn ? fn(ctx, key, keylen, params) : 0;
}

int EVP_MAC_update(EVP_MAC_CTX* ctx, const unsigned char* data, size_t datalen) {
  KELVO_CRYPTO_REAL(EVP_MAC_update);
  return fn ? fn(ctx, data, datalen) : 0;
}

int EVP_MAC_final(EVP_MAC_CTX* ctx, unsigned char* out, size_t* outl, size_t outsize) {
  KELVO_CRYPTO_REAL(EVP_MAC_final);
  return fn ? fn(ctx, out, outl, outsize) : 0;
}

OSSL_PARAM OSSL_PARAM_construct_utf8_string(const char* key, char* buf, size_t bsize) {
  KELVO_CRYPTO_REAL(OSSL_PARAM_construct_utf8_string);
  if (fn) return fn(key, buf, bsize);
  OSSL_PARAM p{};
  p.key = key;
  p.data_type = OSSL_PARAM_UTF8_STRING;
  p.data = buf;
  p.data_size = bsize;
  p.return_size = OSSL_PARAM_UNMODIFIED;
  return p;
}

OSSL_PARAM OSSL_PARAM_construct_end(void) {
  KELVO_CRYPTO_REAL(OSSL_PARAM_construct_end);
  if (fn) return fn();
  OSSL_PARAM p{};
  return p;
}

EVP_CIPHER_CTX* EVP_CIPHER_CTX_new(void) {
  KELVO_CRYPTO_REAL(EVP_CIPHER_CTX_new);
  return fn ? fn() : nullptr;
}

void EVP_CIPHER_CTX_free(EVP_CIPHER_CTX* ctx) {
  KELVO_CRYPTO_REAL(EVP_CIPHER_CTX_free);
  if (fn) fn(ctx);
}

const EVP_CIPHER* EVP_aes_128_cbc(void) {
  KELVO_CRYPTO_REAL(EVP_aes_128_cbc);
  return fn ? fn() : nullptr;
}

int EVP_CipherInit_ex(EVP_CIPHER_CTX* ctx, const EVP_CIPHER* cipher, ENGINE* impl, const unsigned char* key,
                      const unsigned char* iv, int enc) {
  KELVO_CRYPTO_REAL(EVP_CipherInit_ex);
  return fn && cipher ? fn(ctx, cipher, impl, key, iv, enc) : 0;
}

int EVP_CipherUpdate(EVP_CIPHER_CTX* ctx, unsigned char* out, int* outl, const unsigned char* in, int inl) {
  KELVO_CRYPTO_REAL(EVP_CipherUpdate);
  return fn ? fn(ctx, out, outl, in, inl) : 0;
}

int EVP_CipherFinal_ex(EVP_CIPHER_CTX* ctx, unsigned char* outm, int* outl) {
  KELVO_CRYPTO_REAL(EVP_CipherFinal_ex);
  return fn ? fn(ctx, outm, outl) : 0;
}

}  // extern "C"

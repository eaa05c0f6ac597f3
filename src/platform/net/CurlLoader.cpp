// libcurl, loaded when the first request needs it. Linked at start-up, it and
// the two dozen libraries it brings (TLS, Kerberos, LDAP, IDN, SSH, …) would
// be mapped and relocated by every run of the program, though most commands
// never touch the network. The curl calls the platform makes are defined here,
// hidden from other objects, and pass straight on to the library's own.
//
// Without the library every call fails as curl fails when it cannot start:
// handles are null and results CURLE_FAILED_INIT, so a request ends in an error.

// What curl.h includes, declared first as usual: only curl's own functions are hidden.
#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/types.h>

#include <climits>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <mutex>

#define CURL_DISABLE_TYPECHECK 1
#pragma GCC visibility push(hidden)
#include <curl/curl.h>
#pragma GCC visibility pop

#include "ns/LazyLibrary.h"

namespace {

ns::LazyLibrary& library() {
  static ns::LazyLibrary lib("libcurl.so.4", "net: libcurl cannot be loaded (%s); network requests fail");
  return lib;
}

// The library's own definition of `name`, or nullptr.
template <class F>
F real(const char* name) {
  return library().symbol<F>(name);
}

#define KELVO_CURL_REAL(name) static const auto fn = real<decltype(&::name)>(#name)

// Options carry their argument's type in their number (curl's own encoding).
template <class Real, class Handle, class Option>
auto setOption(Real fn, Handle handle, Option option, va_list ap) {
  const long o = static_cast<long>(option);
  if (o < CURLOPTTYPE_OBJECTPOINT) return fn(handle, option, va_arg(ap, long));
  if (o >= CURLOPTTYPE_OFF_T && o < CURLOPTTYPE_BLOB) return fn(handle, option, va_arg(ap, curl_off_t));
  // Object, function and blob pointers travel alike.
  return fn(handle, option, va_arg(ap, void*));
}

}  // namespace

// libcurl's prototypes put an enumeration before the variable arguments; promotion leaves its values as they are.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wvarargs"
#endif

extern "C" {

CURLcode curl_global_init(long flags) {
  KELVO_CURL_REAL(curl_global_init);
  return fn ? fn(flags) : CURLE_FAILED_INIT;
}

CURL* curl_easy_init(void) {
  KELVO_CURL_REAL(curl_easy_init);
  return fn ? fn() : nullptr;
}

void curl_easy_cleanup(CURL* handle) {
  KELVO_CURL_REAL(curl_easy_cleanup);
  if (fn) fn(handle);
}

CURLcode curl_easy_perform(CURL* handle) {
  KELVO_CURL_REAL(curl_easy_perform);
  return fn ? fn(handle) : CURLE_FAILED_INIT;
}

CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...) {
  KELVO_CURL_REAL(curl_easy_setopt);
  if (!fn) return CURLE_FAILED_INIT;
  va_list ap;
  va_start(ap, option);
  const CURLcode rc = setOption(fn, handle, option, ap);
  va_end(ap);
  return rc;
}

CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...) {
  KELVO_CURL_REAL(curl_easy_getinfo);
  if (!fn) return CURLE_FAILED_INIT;
  va_list ap;
  va_start(ap, info);
  void* out = va_arg(ap, void*);
  va_end(ap);
  return fn(handle, info, out);
}

CURLHcode curl_easy_header(CURL* easy, const char* name, size_t index, unsigned int origin, int request,
                           struct curl_header** hout) {
  KELVO_CURL_REAL(curl_easy_header);
  return fn ? fn(easy, name, index, origin, request, hout) : CURLHE_NOT_BUILT_IN;
}

const char* curl_easy_strerror(CURLcode code) {
  KELVO_CURL_REAL(curl_easy_strerror);
  return fn ? fn(code) : "the network library is not available";
}

struct curl_slist* curl_slist_append(struct curl_slist* list, const char* text) {
  KELVO_CURL_REAL(curl_slist_append);
  return fn ? fn(list, text) : nullptr;
}

void curl_slist_free_all(struct curl_slist* list) {
  KELVO_CURL_REAL(curl_slist_free_all);
  if (fn) fn(list);
}

void curl_free(void* p) {
  KELVO_CURL_REAL(curl_free);
  if (fn) fn(p);
}

CURLM* curl_multi_init(void) {
  KELVO_CURL_REAL(curl_multi_init);
  return fn ? fn() : nullptr;
}

CURLMcode curl_multi_cleanup(CURLM* multi) {
  KELVO_CURL_REAL(curl_multi_cleanup);
  return fn ? fn(multi) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* easy) {
  KELVO_CURL_REAL(curl_multi_add_handle);
  return fn ? fn(multi, easy) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* easy) {
  KELVO_CURL_REAL(curl_multi_remove_handle);
  return fn ? fn(multi, easy) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_setopt(CURLM* multi, CURLMoption option, ...) {
  KELVO_CURL_REAL(curl_multi_setopt);
  if (!fn) return CURLM_BAD_HANDLE;
  va_list ap;
  va_start(ap, option);
  const CURLMcode rc = setOption(fn, multi, option, ap);
  va_end(ap);
  return rc;
}

CURLMcode curl_multi_socket_action(CURLM* multi, curl_socket_t s, int evBitmask, int* runningHandles) {
  KELVO_CURL_REAL(curl_multi_socket_action);
  return fn ? fn(multi, s, evBitmask, runningHandles) : CURLM_BAD_HANDLE;
}

CURLMsg* curl_multi_info_read(CURLM* multi, int* msgsInQueue) {
  KELVO_CURL_REAL(curl_multi_info_read);
  if (!fn) {
    if (msgsInQueue) *msgsInQueue = 0;
    return nullptr;
  }
  return fn(multi, msgsInQueue);
}

CURLSH* curl_share_init(void) {
  KELVO_CURL_REAL(curl_share_init);
  return fn ? fn() : nullptr;
}

CURLSHcode curl_share_cleanup(CURLSH* share) {
  KELVO_CURL_REAL(curl_share_cleanup);
  return fn ? fn(share) : CURLSHE_INVALID;
}

CURLSHcode curl_share_setopt(CURLSH* share, CURLSHoption option, ...) {
  KELVO_CURL_REAL(curl_share_setopt);
  if (!fn) return CURLSHE_INVALID;
  va_list ap;
  va_start(ap, option);
  CURLSHcode rc;
  // What to share (a lock-data number, passed as an int); else a function or data pointer.
  if (option == CURLSHOPT_SHARE || option == CURLSHOPT_UNSHARE) {
    rc = fn(share, option, va_arg(ap, int));
  } else {
    rc = fn(share, option, va_arg(ap, void*));
  }
  va_end(ap);
  return rc;
}

CURLU* curl_url(void) {
  KELVO_CURL_REAL(curl_url);
  return fn ? fn() : nullptr;
}

void curl_url_cleanup(CURLU* handle) {
  KELVO_CURL_REAL(curl_url_cleanup);
  if (fn) fn(handle);
}

CURLUcode curl_url_set(CURLU* handle, CURLUPart what, const char* part, unsigned int flags) {
  KELVO_CURL_REAL(curl_url_set);
  return fn ? fn(handle, what, part, flags) : CURLUE_OUT_OF_MEMORY;
}

CURLUcode curl_url_get(CURLU* handle, CURLUPart what, char** part, unsigned int flags) {
  KELVO_CURL_REAL(curl_url_get);
  if (part) *part = nullptr;
  return fn ? fn(handle, what, part, flags) : CURLUE_OUT_OF_MEMORY;
}

}  // extern "C"

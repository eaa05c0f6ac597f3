#pragma once
// kelvo::test::TestCertificates: a throw-away certificate authority and a server
// certificate for the given names (and 127.0.0.1), signed by it, made in memory
// through OpenSSL's API. Keys are P-256; the certificates are valid from an hour
// ago for two days of real time.

#include <string>
#include <vector>

namespace kelvo::test {

struct TestCertificates {
  std::string caPEM;    // what a client trusts
  std::string certPEM;  // the server's certificate
  std::string keyPEM;   // the server's private key

  // Throws std::runtime_error when OpenSSL refuses a step.
  static TestCertificates make(const std::vector<std::string>& dnsNames);
};

}  // namespace kelvo::test

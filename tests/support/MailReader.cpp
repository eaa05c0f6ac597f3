/*
 * Reads mails back for tests. One function writes a Python script beside a mail file, runs it
 * under Debian's interpreter and returns what it prints; the other goes through the upload
 * requests in the documents directory and returns the contents of the files that requests of one
 * kind name. They share no state; a queued file's name needs the documents directory in front
 * before the Python reader can open it.
 */
#include "support/MailReader.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "ns/FileManager.h"
#include "transfer/UploadFile.h"

namespace kelvo::test {

std::optional<std::string> readMailWithPython(const std::string& path) {
  if (::access(kDebianPython, X_OK) != 0) return std::nullopt;
  const std::string script =
      "import sys, email, email.policy\n"
      "text = open(sys.argv[1], 'rb').read().decode('utf-8', 'surrogateescape')\n"
      "m = email.message_from_string(text, policy=email.policy.default)\n"
      "defects = set()\n"
      "for h in ('from', 'to'):\n"
      "    v = m[h]\n"
      "    if v is None: continue\n"
      "    defects |= {type(d).__name__ for d in v.defects}\n"
      "    for a in v.addresses:\n"
      "        print(h + '=' + a.display_name + '|' + a.addr_spec)\n"
      "if m['subject'] is not None:\n"
      "    defects |= {type(d).__name__ for d in m['subject'].defects}\n"
      "    print('subject=' + repr(str(m['subject'])))\n"
      "print('headerdefects=' + ','.join(sorted(defects)))\n"
      "parts = list(m.iter_parts()) if m.is_multipart() else [m]\n"
      "for p in parts:\n"
      "    if p.get_filename():\n"
      "        charset = p.get_content_charset()\n"
      "        data = p.get_payload(decode=True)\n"
      "        shown = repr(data.decode(charset)) if charset else data.hex()\n"
      "        print('file=' + repr(p.get_filename()) + ' ' + p.get_content_type() + ' ' + str(charset) + ' ' + "
      "shown)\n"
      "    else:\n"
      "        print('body=' + repr(p.get_content()))\n"
      "print('defects=%d' % (len(m.defects) + sum(len(p.defects) for p in parts if p is not m)))\n";
  // The mail's folder must be writable, as the script goes there: "a.eml" gets "a.eml.py". Both
  // paths stand between single quotes in the shell command, so they may hold spaces but no single
  // quote.
  const std::string scriptPath = path + ".py";
  std::ofstream(scriptPath) << script;
  std::string out;
  // 2>&1 adds Python's traceback to the returned text, so a script that fails gives lines to look
  // at, not nullopt.
  FILE* pipe = ::popen((std::string(kDebianPython) + " '" + scriptPath + "' '" + path + "' 2>&1").c_str(), "r");
  if (!pipe) return std::nullopt;
  std::array<char, 4096> buffer;
  std::size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
  ::pclose(pipe);
  std::remove(scriptPath.c_str());
  return out;
}

std::vector<std::string> queuedMails(const std::string& kind, std::vector<std::string>* files) {
  const std::string documents = ns::FileManager::documentsDirectory();
  std::vector<std::string> requests;
  for (const std::string& name : ns::FileManager::defaultManager().contentsOfDirectoryAtPath(documents))
    if (UploadFile::isUploadFileName(name)) requests.push_back(name);
  // std::atoll reads the number a name starts with, so 9 goes before 10, which a plain text order
  // would reverse.
  std::sort(requests.begin(), requests.end(),
            [](const std::string& a, const std::string& b) { return std::atoll(a.c_str()) < std::atoll(b.c_str()); });
  std::vector<std::string> texts;
  // Cleared even when no mail matches; after that, names and texts grow together, so files[i]
  // names the source of texts[i].
  if (files) files->clear();
  for (const std::string& request : requests) {
    UploadFile::Keys keys = UploadFile::loadUploadFile(request);
    if (keys["Output"] != kind) continue;
    std::ifstream in(documents + "/" + keys["Input"], std::ios::binary);
    texts.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (files) files->push_back(keys["Input"]);
  }
  return texts;
}

}  // namespace kelvo::test

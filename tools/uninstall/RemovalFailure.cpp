#include "tools/uninstall/RemovalFailure.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "tools/common/FrenchErrors.h"

namespace kestrel {

namespace {

// Non-breaking spaces keep the marks on the lines of what they quote.
std::string Quoted(const std::filesystem::path& path) { return "«\u00A0" + path.string() + "\u00A0»"; }

// Why the user may not change the folder an item lies in; "" when the folder allows it.
std::string FolderRefusal(const std::filesystem::path& item) {
  const std::filesystem::path folder = item.parent_path();
  if (folder.empty() || ::faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) == 0) return "";
  if (errno == EACCES) return "le dossier " + Quoted(folder) + " est en lecture seule";
  if (errno == EROFS) return "le disque est en lecture seule";
  return "";
}

// Deleting an item changes its folder: most often that folder is the one refusing.
std::string Why(const DeleteResult& failure) {
  if (failure.Error == EACCES) {
    if (std::string refusal = FolderRefusal(failure.Failed); !refusal.empty()) return refusal;
  }
  return FrenchErrorText(failure.Error);
}

}  // namespace

std::string RemovalFailureText(const DeleteResult& failure) {
  return "Impossible de supprimer " + Quoted(failure.Failed) + " : " + Why(failure) + ".";
}

std::string RecordFailureText(const std::filesystem::path& store) {
  // The store is rewritten through a new file in its folder.
  const std::string refusal = FolderRefusal(store);
  return "Impossible d'effacer l'inscription du jeu dans le registre " + Quoted(store) +
         (refusal.empty() ? "" : " : " + refusal) + ".";
}

}  // namespace kestrel

#include "tools/uninstall/RemovalFailure.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace kestrel {

namespace {

std::string Quoted(const std::filesystem::path& path) { return "« " + path.string() + " »"; }

// Why the user may not change the folder an item lies in; "" when the folder allows it.
std::string FolderRefusal(const std::filesystem::path& item) {
  const std::filesystem::path folder = item.parent_path();
  if (folder.empty() || ::faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) == 0) return "";
  if (errno == EACCES) return "le dossier " + Quoted(folder) + " est en lecture seule";
  if (errno == EROFS) return "le disque est en lecture seule";
  return "";
}

std::string Why(const DeleteResult& failure) {
  switch (failure.Error) {
    // Deleting an item changes its folder: most often that folder is the one refusing.
    case EACCES: {
      const std::string refusal = FolderRefusal(failure.Failed);
      return refusal.empty() ? "permission refusée" : refusal;
    }
    case EPERM: return "opération non permise";
    case EROFS: return "le disque est en lecture seule";
    case EBUSY: return "l'élément est en cours d'utilisation";
    case ENOTEMPTY:
    case EEXIST: return "le dossier n'est pas vide";
    case ENOTDIR: return "un élément du chemin n'est pas un dossier";
    case EIO: return "erreur de lecture ou d'écriture sur le disque";
    case ENAMETOOLONG: return "le nom est trop long";
    case ELOOP: return "trop de liens symboliques";
    case EMFILE:
    case ENFILE: return "trop de fichiers ouverts";
    case ENOMEM: return "mémoire insuffisante";
    case EINVAL: return "chemin non valable";
    default: return "erreur système n° " + std::to_string(failure.Error);
  }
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

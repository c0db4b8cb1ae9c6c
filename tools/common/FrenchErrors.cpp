/*
 * Maps an errno value to a short French phrase through one switch, where numbers that mean the
 * same to the user share a text.
 */
#include "tools/common/FrenchErrors.h"

#include <cerrno>

namespace kestrel {

std::string FrenchErrorText(int error) {
  switch (error) {
    case ENOENT: return "fichier introuvable";
    case ENOTDIR: return "un élément du chemin n'est pas un dossier";
    case EACCES: return "permission refusée";
    case EPERM: return "opération non permise";
    case ENOEXEC: return "ce n'est pas un programme";
    case EISDIR: return "c'est un dossier";
    case ETXTBSY:
    case EBUSY: return "l'élément est en cours d'utilisation";
    // Removing a folder that still has entries may give either number, depending on the file
    // system.
    case ENOTEMPTY:
    case EEXIST: return "le dossier n'est pas vide";
    case ENOSPC: return "disque plein";
    case EDQUOT: return "quota disque dépassé";
    case EROFS: return "le disque est en lecture seule";
    case ENOMEM: return "mémoire insuffisante";
    case EIO: return "erreur de lecture ou d'écriture sur le disque";
    case ENAMETOOLONG: return "le nom est trop long";
    case ELOOP: return "trop de liens symboliques";
    case EMFILE:
    case ENFILE: return "trop de fichiers ouverts";
    case E2BIG: return "liste d'arguments trop longue";
    case EINVAL: return "chemin non valable";
    // Keeps the number so that the cause can still be looked up: 110 gives "erreur système n°
    // 110".
    default: return "erreur système n° " + std::to_string(error);
  }
}

}  // namespace kestrel

#include "tools/common/FrenchErrors.h"

#include <cerrno>
#include <cstring>

namespace kestrel {

std::string FrenchErrorText(int error) {
  switch (error) {
    case ENOENT: return "fichier introuvable";
    case ENOTDIR: return "dossier introuvable";
    case EACCES:
    case EPERM: return "permission refusée";
    case ENOEXEC: return "ce n'est pas un programme";
    case EISDIR: return "c'est un dossier";
    case ETXTBSY: return "fichier occupé";
    case ENOSPC: return "disque plein";
    case EDQUOT: return "quota disque dépassé";
    case EROFS: return "système de fichiers en lecture seule";
    case ENOMEM: return "mémoire insuffisante";
    case EIO: return "erreur d'entrée-sortie";
    case ENAMETOOLONG: return "nom trop long";
    case ELOOP: return "trop de liens symboliques";
    case E2BIG: return "liste d'arguments trop longue";
    default: return std::strerror(error);
  }
}

}  // namespace kestrel

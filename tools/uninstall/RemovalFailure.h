#pragma once
// What the uninstaller tells the user about an item it could not delete: the item and why, in
// French.
#include <filesystem>
#include <string>

#include "platform/FileTrees.h"

namespace kestrel {

// "Impossible de supprimer « <item> » : <why>."
std::string RemovalFailureText(const DeleteResult& failure);
// The same for the game's record in the registry store (a file): "Impossible d'effacer
// l'inscription du jeu dans le registre « <store> »", with why when it can be told.
std::string RecordFailureText(const std::filesystem::path& store);

}  // namespace kestrel

/*
 * Maps one SDL key to a Windows virtual-key number through a chain of tests in which the first
 * match wins. Runs of neighbouring codes are mapped by arithmetic, the rest by a switch.
 */
#include "platform/VirtualKeys.h"

#include <SDL.h>

namespace kestrel {

int VirtualKeyFromSdl(int scancode, int keycode) {
  // Tested before the position, so on a French layout the key right of Tab, which types a, gives
  // VK_A and not VK_Q.
  if (keycode >= SDLK_a && keycode <= SDLK_z) return VK_A + (keycode - SDLK_a);
  const auto code = static_cast<SDL_Scancode>(scancode);
  // Reached when the layout gives no Latin letter, as with Cyrillic; the position then decides.
  if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) return VK_A + (code - SDL_SCANCODE_A);
  // SDL places 0 after 9, so 0 needs its own test; the 3 key gives 0x30 + 1 + 2 = 0x33.
  if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9) return VK_0 + 1 + (code - SDL_SCANCODE_1);
  if (code == SDL_SCANCODE_0) return VK_0;
  if (code >= SDL_SCANCODE_KP_1 && code <= SDL_SCANCODE_KP_9) return VK_NUMPAD0 + 1 + (code - SDL_SCANCODE_KP_1);
  if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F12) return VK_F1 + (code - SDL_SCANCODE_F1);
  switch (code) {
    case SDL_SCANCODE_KP_0: return VK_NUMPAD0;
    case SDL_SCANCODE_KP_MULTIPLY: return VK_MULTIPLY;
    case SDL_SCANCODE_KP_PLUS: return VK_ADD;
    case SDL_SCANCODE_KP_MINUS: return VK_SUBTRACT;
    case SDL_SCANCODE_KP_PERIOD: return VK_DECIMAL;
    case SDL_SCANCODE_KP_DIVIDE: return VK_DIVIDE;
    case SDL_SCANCODE_KP_ENTER:
    case SDL_SCANCODE_RETURN: return VK_RETURN;
    case SDL_SCANCODE_ESCAPE: return VK_ESCAPE;
    case SDL_SCANCODE_BACKSPACE: return VK_BACK;
    case SDL_SCANCODE_TAB: return VK_TAB;
    case SDL_SCANCODE_SPACE: return VK_SPACE;
    case SDL_SCANCODE_PAUSE: return VK_PAUSE;
    case SDL_SCANCODE_CAPSLOCK: return VK_CAPITAL;
    case SDL_SCANCODE_PAGEUP: return VK_PRIOR;
    case SDL_SCANCODE_PAGEDOWN: return VK_NEXT;
    case SDL_SCANCODE_END: return VK_END;
    case SDL_SCANCODE_HOME: return VK_HOME;
    case SDL_SCANCODE_LEFT: return VK_LEFT;
    case SDL_SCANCODE_UP: return VK_UP;
    case SDL_SCANCODE_RIGHT: return VK_RIGHT;
    case SDL_SCANCODE_DOWN: return VK_DOWN;
    case SDL_SCANCODE_INSERT: return VK_INSERT;
    case SDL_SCANCODE_DELETE: return VK_DELETE;
    // Left and right stay apart; the sideless VK_SHIFT, VK_CONTROL and VK_MENU are never returned
    // here.
    case SDL_SCANCODE_LSHIFT: return VK_LSHIFT;
    case SDL_SCANCODE_RSHIFT: return VK_RSHIFT;
    case SDL_SCANCODE_LCTRL: return VK_LCONTROL;
    case SDL_SCANCODE_RCTRL: return VK_RCONTROL;
    case SDL_SCANCODE_LALT: return VK_LMENU;
    case SDL_SCANCODE_RALT: return VK_RMENU;
    default: return 0;
  }
}

}  // namespace kestrel

#pragma once

namespace ember {

} // namespace ember

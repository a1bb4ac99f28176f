#include "document/records.h"

#include "document/card_fields.h"

#include <type_traits>

namespace pinora {

namespace {

template <typename T, typename P> void take(T& field, const std::optional<P>& patched)
{
    if constexpr (std::is_assignable_v<T&, const P&>) {
        if (patched)
            field = *patched;
    } else {
        // A field that cannot be none (a frame's colour, a line's stroke) ignores a patch of null.
        if (patched && *patched)
            field = **patched;
    }
}

// Every field its table gives a patch member for; the rest (the board a board or column card
// opens) is fixed when the card is made.
template <typename R> void lay(R& data, const DataPatch& patch)
{
    fields::forEach(typename fields::Schema<R>::Fields{}, [&]<typename F>(F) {
        if constexpr (!std::is_null_pointer_v<std::remove_cv_t<decltype(F::patch)>>)
            take(F::of(data), patch.*F::patch);
    });
}

} // namespace

NodeData applyPatch(const NodeData& data, const DataPatch& patch)
{
    NodeData out = data;
    std::visit([&](auto& d) { lay(d, patch); }, out);
    return out;
}

} // namespace pinora

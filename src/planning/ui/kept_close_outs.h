#pragma once

#include "planning/close_out_draft.h"

#include <QObject>

#include <map>
#include <optional>

class QWidget;

namespace ht {

// Close-out drafts with changes that left the board without being recorded
// or cancelled, by row: kept while the program runs, in the store's provider,
// which outlives every section, so typed work is never dropped unseen.
class KeptCloseOuts final : public QObject
{
public:
    using QObject::QObject;

    // The drafts kept by the store's provider above the view, made on first
    // use; none outside a provider.
    static KeptCloseOuts* of(QWidget* view);

    std::map<RowKey, CloseOutDraft> drafts;
    // The row whose editor was open when the board went to another day or section.
    std::optional<RowKey> leftOpen;
};

} // namespace ht

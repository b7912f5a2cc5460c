// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/DigiFromTable.h"

#include <QAbstractTableModel>

#include <limits>

#include <string>
#include <vector>

namespace kestrin {

struct DigiSettings;
class DigiFromEditing;

// The digi-from table as the Digi Stations window's rows, one per used entry in
// table order. Texts are read from the table in place; refresh() takes its new
// length and tells the views every cell may have changed. A check box edits
// the table through its owner.
class DigiStationsModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { StationColumn, HeardColumn, LatitudeColumn, LongitudeColumn, DistanceColumn, BearingColumn,
                  LastHeardColumn, DigiingFromColumn, ColumnCount };
    // The value a column sorts by: the counts and whole numbers as numbers, an
    // empty one before all of them; every other column as its text.
    static constexpr int SortRole = Qt::UserRole;

    DigiStationsModel(const DigiSettings& settings, DigiFromEditing& digiFrom, QObject* parent = nullptr);

    void refresh();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    // Distance and bearing, worked out again only when a position they come from moved.
    static constexpr qlonglong Unknown = std::numeric_limits<qlonglong>::min(); // sorts first
    struct Bearing {
        std::string latitude, longitude; // the entry's position they were worked out from
        QString distance, bearing; // with their units
        qlonglong km = Unknown, degrees = Unknown; // for sorting
        bool workedOut = false;
    };

    QString text(size_t row, int column) const;

    const DigiSettings& settings;
    DigiFromEditing& editing;
    const DigiFromTable& table;
    int rows = 0;
    std::vector<Bearing> bearings; // one per row
    std::string stationLatitude, stationLongitude;
};

} // namespace kestrin

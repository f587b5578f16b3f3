#pragma once
// The tolerance of ABNT NBR 5739 on the age of a cylinder at test: 24 h ± 30 min, 3 d ± 2 h,
// 7 d ± 6 h, 28 d ± 24 h, 63 d ± 36 h, 91 d ± 48 h. Given the moulding and the planned age, the
// window of moments in which the test meets it, and where a moment falls. Other ages have no
// window and are never judged. Pure functions: they never throw.
//
// The lab often knows only the moulding day, not its hour. Then the moulding is taken as any
// moment of that day, and the window is the union of the windows of every such moment: from the
// day's first moment plus the age minus the tolerance to its last moment plus the age plus the
// tolerance. A moment outside it is outside whatever the hour was, so a warning is never raised
// for a specimen that may well be in tolerance (an operator who learns to dismiss false warnings
// dismisses the true ones too); the price is a window one day wider than the standard's.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <array>
#include <optional>

namespace korva::tolerancia_idade {

struct Tolerancia {
  int idade_dias;
  int minutos;  // either side of the age
};

inline constexpr std::array<Tolerancia, 6> TOLERANCIAS{{
    {1, 30},
    {3, 2 * 60},
    {7, 6 * 60},
    {28, 24 * 60},
    {63, 36 * 60},
    {91, 48 * 60},
}};

// The tolerance of a planned age in minutes, or none for an age the table does not hold.
std::optional<int> tolerancia_minutos(int idade_dias);

struct Janela {
  int idade_dias = 0;
  int tolerancia_minutos = 0;
  // The earliest and latest moment the moulding may have been (equal when its time is known).
  QDateTime moldagem_inicio;
  QDateTime moldagem_fim;
  // The first and last moment of the test that meet the tolerance (both inside).
  QDateTime inicio;
  QDateTime fim;
};

// The window for a moulding day (at `hora` when known, else any moment of that day) and a planned
// age; none for an invalid day or an age outside the table.
std::optional<Janela> janela(const QDate& moldagem, std::optional<QTime> hora, int idade_dias);

enum class Posicao { Antes, Dentro, Depois };

struct Verificacao {
  Janela janela;
  Posicao posicao = Posicao::Dentro;
  // The specimen's age at the moment in milliseconds. With the moulding's hour unknown, the age
  // nearest the window: from the day's first moment when too young (the oldest it can be), from
  // its last moment when too old (the youngest it can be).
  qint64 idade_ms = 0;
};

// Where `momento` falls in the window; none where there is no window.
std::optional<Verificacao> verificar(const QDate& moldagem, std::optional<QTime> hora,
                                     int idade_dias, const QDateTime& momento);

// The window's last moment falls on the day of `agora`, and has not passed yet: the last chance
// to test within the tolerance.
bool fecha_hoje(const Janela& j, const QDateTime& agora);

// An age as the operator reads it: whole days and hours ("26 d 4 h"); with the minutes too for
// the 24 h age, whose tolerance is half an hour ("0 d 23 h 20 min"). Truncated, never rounded up.
QString texto_idade(qint64 idade_ms, bool com_minutos = false);

// The planned age as the standard names it: "24 horas" for one day, else "{n} dias".
QString texto_idade_planejada(int idade_dias);

}  // namespace korva::tolerancia_idade

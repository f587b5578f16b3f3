/*
 * Computes the window of moments in which a cylinder test meets its age tolerance, places a given
 * moment in it and words ages for display. `verificar` gets its window from `janela`, which takes
 * the tolerance from the table, and a missing result at either step is passed on as none.
 */
#include "rules/tolerancia_idade.h"

namespace korva::tolerancia_idade {

namespace {

// 64-bit from the first constant on, because 28 days are 2 419 200 000 ms, more than a 32-bit int
// holds.
constexpr qint64 MS_MINUTO = 60 * 1000;
constexpr qint64 MS_HORA = 60 * MS_MINUTO;
constexpr qint64 MS_DIA = 24 * MS_HORA;

}  // namespace

std::optional<int> tolerancia_minutos(int idade_dias) {
  for (const Tolerancia& t : TOLERANCIAS)
    if (t.idade_dias == idade_dias) return t.minutos;
  return std::nullopt;
}

std::optional<Janela> janela(const QDate& moldagem, std::optional<QTime> hora, int idade_dias) {
  const std::optional<int> tolerancia = tolerancia_minutos(idade_dias);
  // An absent hour is accepted, but an hour given and invalid yields none instead of being treated
  // as unknown.
  if (!tolerancia || !moldagem.isValid() || (hora && !hora->isValid())) return std::nullopt;
  Janela j;
  j.idade_dias = idade_dias;
  j.tolerancia_minutos = *tolerancia;
  if (hora) {
    j.moldagem_inicio = j.moldagem_fim = QDateTime(moldagem, *hora);
  } else {
    j.moldagem_inicio = QDateTime(moldagem, QTime(0, 0));
    j.moldagem_fim = QDateTime(moldagem, QTime(23, 59, 59, 999));
  }
  // Ages are lengths of time, not calendar days: a clock change in between does not move them.
  const qint64 idade = qint64(idade_dias) * MS_DIA;
  const qint64 folga = qint64(*tolerancia) * MS_MINUTO;
  // For 3 days, moulding on day 1 at 10:00 gives day 4 from 08:00 to 12:00. With the hour unknown
  // it runs from day 3 at 22:00 to just before 02:00 on day 5.
  j.inicio = j.moldagem_inicio.addMSecs(idade - folga);
  j.fim = j.moldagem_fim.addMSecs(idade + folga);
  return j;
}

std::optional<Verificacao> verificar(const QDate& moldagem, std::optional<QTime> hora,
                                     int idade_dias, const QDateTime& momento) {
  std::optional<Janela> j = janela(moldagem, hora, idade_dias);
  if (!j || !momento.isValid()) return std::nullopt;
  Verificacao v;
  v.janela = *j;
  // Strict comparisons here and below keep both edges of the window inside.
  if (momento < j->inicio) {
    v.posicao = Posicao::Antes;
    v.idade_ms = j->moldagem_inicio.msecsTo(momento);
  } else if (momento > j->fim) {
    v.posicao = Posicao::Depois;
    v.idade_ms = j->moldagem_fim.msecsTo(momento);
  } else {
    v.posicao = Posicao::Dentro;
    // With the hour unknown, this is the oldest the specimen can be.
    v.idade_ms = j->moldagem_inicio.msecsTo(momento);
  }
  return v;
}

bool fecha_hoje(const Janela& j, const QDateTime& agora) {
  // Does not look at `inicio`, so it can be true before the window opens that day.
  return agora.isValid() && j.fim.date() == agora.date() && agora <= j.fim;
}

QString texto_idade(qint64 idade_ms, bool com_minutos) {
  // The sign is taken off first so that it appears once: minus 25 hours reads "-1 d 1 h", not "-1
  // d -1 h".
  const bool negativa = idade_ms < 0;
  const qint64 ms = negativa ? -idade_ms : idade_ms;
  QString t = QStringLiteral("%1%2 d %3 h")
                  .arg(negativa ? QStringLiteral("-") : QString())
                  .arg(ms / MS_DIA)
                  .arg((ms % MS_DIA) / MS_HORA);
  if (com_minutos) t += QStringLiteral(" %1 min").arg((ms % MS_HORA) / MS_MINUTO);
  return t;
}

QString texto_idade_planejada(int idade_dias) {
  if (idade_dias == 1) return QStringLiteral("24 horas");
  return QStringLiteral("%1 dias").arg(idade_dias);
}

}  // namespace korva::tolerancia_idade

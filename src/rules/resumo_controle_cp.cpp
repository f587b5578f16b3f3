/*
 * Turns the result of a lot's statistical control into rows of label and text, and finds the
 * specified fck shared by the lot's tests. The ResultadoControle overload writes method, n and
 * exemplars whatever the outcome, then either the reason the estimate is unavailable or the
 * figures and the verdict. The ControleLote overload builds on those rows and adds one when the
 * specified fck differs between tests. The file-local helpers only word the cells, and no state is
 * kept between calls.
 */
#include "rules/resumo_controle_cp.h"

#include <QStringList>

#include "base/formato.h"

namespace korva::controle_cp {

namespace {

QString mpa(double v) { return formatar_virgula(v, 2) + QStringLiteral(" MPa"); }

QString veredito(bool atende) {
  return atende ? QStringLiteral("ATENDE") : QStringLiteral("NÃO ATENDE");
}

QString metodo(const ResultadoControle& r) {
  // The method is tested before the sampling type because it says more. The type is a fallback for
  // a result whose method is none of these three, and "-" is left when neither is recognised.
  if (r.metodo == METODO_PARCIAL_6_A_19)
    return QStringLiteral("Amostragem parcial (6 a 19 exemplares), condição %1")
        .arg(r.condicao_preparo);
  if (r.metodo == METODO_PARCIAL_20_MAIS)
    return QStringLiteral("Amostragem parcial (20 ou mais exemplares)");
  if (r.metodo == METODO_TOTAL_100) return QStringLiteral("Amostragem total (100%)");
  if (r.tipo_amostragem == AMOSTRAGEM_TOTAL) return QStringLiteral("Amostragem total (100%)");
  if (r.tipo_amostragem == AMOSTRAGEM_PARCIAL) return QStringLiteral("Amostragem parcial");
  return QStringLiteral("-");
}

QString nome_exemplar(const QString& numero) {
  return numero.isEmpty() ? QStringLiteral("(sem número)") : numero;
}

// No-break spaces inside one exemplar's entry: a strength wrapped away from its exemplar or its
// unit reads as another figure.
QString inteiro(QString s) { return s.replace(QLatin1Char(' '), QChar(0x00A0)); }

// "1: 33,00 MPa; 2: INCOMPLETO": the strength of a complete exemplar, the status of another.
QString exemplares(const ResultadoControle& r) {
  QStringList partes;
  // Total sampling keeps its exemplars in `resultados`, each with its own verdict; the other
  // methods read `exemplares`, where the status stands in for a missing strength.
  if (r.metodo == METODO_TOTAL_100) {
    for (const ResultadoExemplarTotal& t : r.resultados) {
      QString s = nome_exemplar(t.numero_exemplar) + QStringLiteral(": ") +
                  (t.resistencia_exemplar ? mpa(*t.resistencia_exemplar) : QStringLiteral("-"));
      // The verdict is added only when one was reached, as in "1: 33,00 MPa (ATENDE)".
      if (t.atende) s += QStringLiteral(" (") + veredito(*t.atende) + QLatin1Char(')');
      partes << inteiro(s);
    }
  } else {
    for (const Exemplar& e : r.exemplares)
      partes << inteiro(nome_exemplar(e.numero_exemplar) + QStringLiteral(": ") +
                        (e.resistencia_exemplar ? mpa(*e.resistencia_exemplar) : e.status));
  }
  // The separator keeps an ordinary space, so a long list can wrap between exemplars but not
  // inside one.
  return partes.isEmpty() ? QStringLiteral("-") : partes.join(QStringLiteral("; "));
}

}  // namespace

std::vector<LinhaResumoControle> resumo_controle_lote(const ResultadoControle& r) {
  std::vector<LinhaResumoControle> l;
  l.emplace_back(QStringLiteral("Método"), metodo(r));
  l.emplace_back(QStringLiteral("n (exemplares)"), QString::number(r.n));
  l.emplace_back(QStringLiteral("Exemplares"), exemplares(r));
  // Returns early so that no figure or verdict can follow an estimate that does not exist.
  if (!r.disponivel) {
    l.emplace_back(QStringLiteral("fck,est"), QStringLiteral("NÃO DISPONÍVEL"));
    l.emplace_back(QStringLiteral("Motivo"), r.motivo.isEmpty() ? QStringLiteral("-") : r.motivo);
    return l;
  }
  // Each figure is optional and its row is left out when absent, so the number of rows varies and
  // callers cannot rely on a row's index.
  if (r.psi6) l.emplace_back(QStringLiteral("ψ6"), formatar_virgula(*r.psi6, 2));
  if (r.limite_psi) l.emplace_back(QStringLiteral("Limite ψ6 × f1"), mpa(*r.limite_psi));
  if (r.media) l.emplace_back(QStringLiteral("fcm"), mpa(*r.media));
  if (r.sd) l.emplace_back(QStringLiteral("sd"), mpa(*r.sd));
  if (r.fck_estimado) l.emplace_back(QStringLiteral("fck,est"), mpa(*r.fck_estimado));

  if (r.metodo == METODO_TOTAL_100) {
    // Every exemplar is judged on its own; the lot meets the fck when all of them do.
    std::optional<double> limite;
    bool todos = true;
    for (const ResultadoExemplarTotal& t : r.resultados) {
      if (t.fck_especificado) limite = t.fck_especificado;
      if (t.atende && !*t.atende) todos = false;
    }
    // With no specified fck on any exemplar there is nothing to judge against, so both rows are
    // left out.
    if (limite) {
      l.emplace_back(QStringLiteral("fck especificado"), mpa(*limite));
      l.emplace_back(QStringLiteral("Resultado"), veredito(todos));
    }
  } else if (r.fck_especificado && r.atende_fck) {
    l.emplace_back(QStringLiteral("fck especificado"), mpa(*r.fck_especificado));
    l.emplace_back(QStringLiteral("Resultado"), veredito(*r.atende_fck));
  }
  return l;
}

FckLote fck_especificado_lote(const std::vector<RegistroEnsaio>& ensaios) {
  FckLote f;
  // A separate flag is needed because an empty `f.valor` could mean either that no cylinder was
  // seen yet or that the first one had no specified value.
  bool primeiro = true;
  for (const RegistroEnsaio& e : ensaios) {
    // Other sample types neither set the reference value nor count as a disagreement.
    if (!eh_tipo_cp(e.tipo_amostra)) continue;
    if (primeiro) {
      f.valor = e.resistencia_especificada;
      primeiro = false;
    } else if (e.resistencia_especificada != f.valor) {
      // One mismatch settles it: 30, 30, 35 gives no value and `divergente` true, while a lot
      // without cylinders gives no value and `divergente` false.
      return {std::nullopt, true};
    }
  }
  return f;
}

std::vector<LinhaResumoControle> resumo_controle_lote(const ControleLote& c) {
  std::vector<LinhaResumoControle> l = resumo_controle_lote(c.resultado);
  // An unavailable result already ends with its reason, so the note is added only where a verdict
  // would have stood.
  if (c.fck_divergente && c.resultado.disponivel)
    l.emplace_back(QStringLiteral("fck especificado"),
                   QStringLiteral("Diferente entre os corpos de prova do lote; sem verificação."));
  return l;
}

}  // namespace korva::controle_cp

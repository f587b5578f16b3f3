/*
 * Maps free text for a sample type and subtype to a type key, or to none. Both texts are trimmed
 * and case-folded, then tried in turn as a whole key, a paving block name, a block and a cylinder.
 * Blocks and cylinders are settled by the numbers read from the joined text, which must match a
 * known size in centimetres or millimetres.
 */
#include "rules/tipo_amostra_cloud.h"

#include <QRegularExpression>
#include <QStringList>
#include <vector>

#include "base/tipos_ensaio.h"

namespace korva {

namespace {

// The whole numbers of a text in order ("9 x 19 x 39" gives 9, 19, 39; "14,0" gives 14).
std::vector<int> numeros(const QString& texto) {
  // The decimal part is matched but not captured, so "14,0 x 19" gives 14, 19 and not 14, 0, 19.
  static const QRegularExpression NUMERO(QStringLiteral("(\\d+)(?:[.,]\\d+)?"));
  std::vector<int> r;
  for (auto it = NUMERO.globalMatch(texto); it.hasNext();) {
    bool ok = false;
    const int n = it.next().captured(1).toInt(&ok);
    if (!ok) return r;  // a number too long for an int names no size of ours
    r.push_back(n);
  }
  return r;
}

// A size given in centimetres or in millimetres, as centimetres; 0 for anything else.
int em_cm(int n, std::initializer_list<int> validos) {
  // With 9, 14 and 19 as valid sizes, both 14 and 140 give 14, while 15 gives 0.
  for (int v : validos)
    if (n == v || n == v * 10) return v;
  return 0;
}

}  // namespace

std::optional<QString> tipo_amostra_cloud(const QString& tipo, const QString& subtipo) {
  const QString t = tipo.simplified().toCaseFolded();
  const QString s = subtipo.simplified().toCaseFolded();
  // Joined so that "bloco" with subtype "14" can match the key "Bloco 14"; an empty part adds no
  // stray space.
  const QString c = s.isEmpty() ? t : t.isEmpty() ? s : t + QLatin1Char(' ') + s;
  for (const auto& tipo_conhecido : TIPOS_ENSAIO) {
    const QString chave =
        QString::fromUtf8(tipo_conhecido.chave.data(), qsizetype(tipo_conhecido.chave.size()));
    const QString chave_dobrada = chave.toCaseFolded();
    // The type text alone is enough, whatever the subtype says. The key is returned in its own
    // spelling, not the folded one.
    if (t == chave_dobrada || c == chave_dobrada) return chave;
  }
  static const QStringList PISO = {"piso", "paver", "pavers", "piso_intertravado",
                                   "piso intertravado"};
  if (PISO.contains(t)) return QStringLiteral("Piso intertravado");

  // Numbers in the type text come before those in the subtype, so they decide first.
  const std::vector<int> n = numeros(c);
  static const QStringList BLOCO = {"bloco", "blocos", "block", "blocks"};
  if (BLOCO.contains(t) || t.startsWith(QStringLiteral("bloco"))) {
    if (n.empty()) return std::nullopt;
    switch (em_cm(n[0], {9, 14, 19})) {
      case 9:
        return QStringLiteral("Bloco 9");
      case 14:
        return QStringLiteral("Bloco 14");
      case 19:
        return QStringLiteral("Bloco 19");
      default:
        return std::nullopt;
    }
  }
  static const QStringList CP = {"cp",       "cps",     "corpo de prova", "corpo_de_prova",
                                 "cilindro", "cylinder"};
  if (CP.contains(t) || t.startsWith(QStringLiteral("cp"))) {
    if (n.size() < 2) return std::nullopt;
    // Both sizes must form a known pair: 100 x 200 gives 10 and 20, but 10 x 30 matches no pair
    // and falls through to none.
    const int d = em_cm(n[0], {5, 10, 15}), h = em_cm(n[1], {10, 20, 30});
    if (d == 5 && h == 10) return QStringLiteral("CP 5x10");
    if (d == 10 && h == 20) return QStringLiteral("CP 10x20");
    if (d == 15 && h == 30) return QStringLiteral("CP 15x30");
  }
  return std::nullopt;
}

}  // namespace korva

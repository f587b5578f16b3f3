#include "cloud/cloud_util.h"

#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>
#include <cmath>
#include <optional>
#include <set>
#include <vector>

namespace korva::cloud {

namespace {

// 32 lower-case hex digits of a random version-4 UUID (no dashes), from the system's generator.
std::string hex_aleatorio() {
  quint32 palavras[4];
  QRandomGenerator::system()->fillRange(palavras);
  unsigned char b[16];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) b[i * 4 + j] = static_cast<unsigned char>(palavras[i] >> (8 * j));
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
  static constexpr char digitos[] = "0123456789abcdef";
  std::string r;
  r.reserve(32);
  for (unsigned char c : b) {
    r.push_back(digitos[c >> 4]);
    r.push_back(digitos[c & 0x0F]);
  }
  return r;
}

// Round half to even, whatever the floating-point environment's rounding mode is.
long long arredondar_par(double x) {
  const double base = std::floor(x);
  const double resto = x - base;
  long long n = static_cast<long long>(base);
  if (resto > 0.5 || (resto == 0.5 && (n % 2 != 0))) ++n;
  return n;
}

// The point's strength for the peak rule: absent or null counts as 0.0; anything that is not a
// number (or a point that is not an object) makes the curve incomparable.
std::optional<double> resistencia(const Json& ponto) {
  if (!ponto.is_object()) return std::nullopt;
  const auto it = ponto.find("resistencia_mpa");
  if (it == ponto.end() || it->is_null()) return 0.0;
  if (it->is_number()) return it->get<double>();
  return std::nullopt;
}

}  // namespace

std::string agora_iso() {
  // ISO form is independent of the locale; to the second, UTC written "Z".
  const QDateTime agora = QDateTime::currentDateTimeUtc();
  return agora.toString(Qt::ISODate).toStdString();
}

std::string novo_id_teste() { return "test_" + hex_aleatorio(); }

std::string novo_id_evento() { return "evt_" + hex_aleatorio(); }

Json reduzir_pontos(const Json& pontos, int limite) {
  if (!pontos.is_array()) return Json::array();
  limite = std::max(3, limite);
  const long long n = static_cast<long long>(pontos.size());
  if (n <= limite) return pontos;

  const double passo = static_cast<double>(n - 1) / static_cast<double>(limite - 1);
  std::set<long long> indices{0, n - 1};
  for (int i = 1; i <= limite - 2; ++i) indices.insert(arredondar_par(i * passo));

  std::optional<long long> pico;
  double maior = 0;
  bool comparavel = true;
  for (long long i = 0; i < n && comparavel; ++i) {
    const std::optional<double> r = resistencia(pontos[static_cast<std::size_t>(i)]);
    if (!r) {
      comparavel = false;
    } else if (!pico || *r > maior) {  // the first one wins a tie
      pico = i;
      maior = *r;
    }
  }
  if (!comparavel) pico.reset();
  if (pico) indices.insert(*pico);

  if (static_cast<long long>(indices.size()) > limite) {
    for (auto it = indices.rbegin(); it != indices.rend(); ++it) {
      if (*it != n - 1 && (!pico || *it != *pico)) {
        indices.erase(std::next(it).base());
        break;
      }
    }
  }
  Json r = Json::array();
  for (long long i : indices) r.push_back(pontos[static_cast<std::size_t>(i)]);
  return r;
}

std::string codificar_relatorio_pdf(const QString& caminho) {
  if (caminho.trimmed().isEmpty()) return {};
  QFile f(caminho);
  if (!f.open(QIODevice::ReadOnly)) return {};
  // Read one byte past the limit: a file that grows or lies about its size is still refused.
  const QByteArray dados = f.read(static_cast<qint64>(MAX_RELATORIO_PDF_BYTES) + 1);
  if (f.error() != QFileDevice::NoError) return {};
  if (dados.size() > static_cast<qsizetype>(MAX_RELATORIO_PDF_BYTES)) return {};
  if (!dados.startsWith("%PDF")) return {};
  return dados.toBase64().toStdString();
}

}  // namespace korva::cloud

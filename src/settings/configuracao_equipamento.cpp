/*
 * Reads, completes and writes the equipment configuration, and formats its values for display.
 * Reads and writes both lay the given keys over the defaults, so later code finds a full set of
 * keys, though not necessarily well-typed values. The two public savers differ only in how they
 * treat an unreadable file on disk, and both end in gravar, which normalises the decimal places,
 * stamps the time and replaces the file. The link settings are a second file: its decimal places
 * seed a new configuration, and are written back only when the caller passes Copiar.
 */
#include "settings/configuracao_equipamento.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

#include "base/caminhos.h"
#include "base/formato.h"
#include "base/numeros.h"

namespace korva::configuracao_equipamento {

namespace {

// One clock for the whole process, shared by the "ultima_alteracao" stamp and the name of a
// preserved copy, so replacing it moves both.
RelogioSubstituivel& relogio() {
  static RelogioSubstituivel r;
  return r;
}

// The link settings' decimal places when they are a valid count (the file keeps them as text).
std::optional<int> casas_da_comunicacao(const QString& caminho) {
  const std::optional<Json> dados = ler_objeto_json(caminho);
  if (!dados || !dados->contains("casas_decimais")) return std::nullopt;
  const std::optional<double> v = ler_numero((*dados)["casas_decimais"]);
  // Stricter than casas_decimais, which truncates and clamps: here 2.5 or 4 counts as no answer,
  // so a new configuration keeps its default instead of adopting a doubtful scale.
  if (!v || *v != std::trunc(*v) || *v < 0 || *v > 3) return std::nullopt;
  return int(*v);
}

// Keys unknown to the defaults are carried through, and a null or mistyped value still replaces
// its default, so readers must check types themselves. Anything but an object yields the plain
// defaults.
Json sobre_padrao(const Json& config) {
  Json r = CONFIG_PADRAO();
  if (config.is_object())
    for (const auto& [chave, valor] : config.items()) r[chave] = valor;
  return r;
}

}  // namespace

const Json& CONFIG_PADRAO() {
  static const Json padrao = {
      {"identificacao", "PRENSA KDX"},
      {"capacidade_tf", 100.0},
      {"unidade", "tf"},
      {"in_type", "4-20 mA"},
      {"casas_decimais", 2},
      {"in_lol", 0.0},
      {"in_kil", 110.0},
      {"zero_automatico", true},
      {"a_z_ran_pct", 2.0},
      {"f_func", "HI — MOSTRA MÁXIMO"},
      {"acall", 0.0},
      {"acalh", 35.0},
      {"responsavel", ""},
      {"ultima_calibracao", ""},
      {"ultima_alteracao", ""},
  };
  return padrao;
}

const QStringList& OPCOES_F_FUNC() {
  static const QStringList opcoes = {
      QStringLiteral("HI — MOSTRA MÁXIMO"),        QStringLiteral("PKOLD — PEAK HOLD"),
      QStringLiteral("LO — MOSTRA MÍNIMO/MÁXIMO"), QStringLiteral("RST — LIMPA MÁXIMO/MÍNIMO"),
      QStringLiteral("KOLD — CONGELA MEDIDA"),     QStringLiteral("OFF — SEM FUNÇÃO"),
  };
  return opcoes;
}

// Matches exact capacities only: 100 gives 110, while 99 or 120 gives nothing.
std::optional<double> sugestao_in_kil(int capacidade_tf) {
  if (capacidade_tf == 70) return 75.0;
  if (capacidade_tf == 100) return 110.0;
  return std::nullopt;
}

QString caminho_configuracao() {
  return caminhos::PASTA_DADOS() + QLatin1Char('/') + QLatin1String(ARQUIVO);
}

Json carregar_configuracao(const QString& caminho, const QString& caminho_comunicacao) {
  return ler_configuracao(caminho, caminho_comunicacao).dados;
}

Carregado<Json> ler_configuracao(const QString& caminho, const QString& caminho_comunicacao) {
  const LeituraJson leitura = ler_arquivo_json(caminho);
  if (leitura.objeto) return {sobre_padrao(*leitura.objeto), std::nullopt};
  // This must come before the creation step below: a file that exists but cannot be read is
  // reported, not treated as missing and written over.
  if (leitura.existe) return {CONFIG_PADRAO(), leitura.como_ilegivel()};
  Json novo = CONFIG_PADRAO();
  if (const std::optional<int> casas = casas_da_comunicacao(caminho_comunicacao))
    novo["casas_decimais"] = *casas;
  try {
    // Manter keeps this first write from touching the link settings the decimals were just taken
    // from. The returned record carries a fresh "ultima_alteracao"; the fallback in the catch
    // leaves it empty.
    return {salvar_configuracao(novo, CasasNaComunicacao::Manter, caminho, caminho_comunicacao),
            std::nullopt};
  } catch (const ErroConfiguracao&) {
    return {novo, std::nullopt};  // a read-only folder: the program still runs on the defaults
  }
}

namespace {

Json gravar(const Json& config, CasasNaComunicacao casas, const QString& caminho,
            const QString& caminho_comunicacao);

}  // namespace

Json salvar_configuracao(const Json& config, CasasNaComunicacao casas, const QString& caminho,
                         const QString& caminho_comunicacao) {
  // Checked before anything is written, so a refusal leaves the file on disk as it was.
  if (const std::optional<ArquivoIlegivel> ilegivel = arquivo_json_ilegivel(caminho))
    throw ErroConfiguracao(
        (ilegivel->mensagem() + QStringLiteral(" Nada foi gravado.")).toStdString());
  return gravar(config, casas, caminho, caminho_comunicacao);
}

ResultadoSubstituicao substituir_configuracao(const Json& config, CasasNaComunicacao casas,
                                              const QString& caminho,
                                              const QString& caminho_comunicacao) {
  ResultadoSubstituicao r;
  if (const std::optional<ArquivoIlegivel> ilegivel = arquivo_json_ilegivel(caminho)) {
    // The copy has to exist before gravar replaces the original; without one, the function throws
    // and writes nothing.
    const std::optional<QString> copia = preservar_arquivo_corrompido(caminho, relogio().agora());
    if (!copia)
      throw ErroConfiguracao(
          (ilegivel->mensagem() +
           QStringLiteral(" Não foi possível guardar uma cópia do original; nada foi gravado."))
              .toStdString());
    r.copia = *copia;
  }
  try {
    // Calls gravar directly because salvar_configuracao would refuse the same unreadable file that
    // has just been preserved.
    r.gravado = gravar(config, casas, caminho, caminho_comunicacao);
  } catch (const ErroConfiguracao&) {
    // The original is still in place: its copy would only be clutter.
    if (!r.copia.isEmpty()) QFile::remove(r.copia);
    // Rethrown so that the caller still learns the save failed after the copy is cleaned up.
    throw;
  }
  return r;
}

QString pergunta_substituir(const ArquivoIlegivel& ilegivel) {
  // Both values go in one arg call, so a percent sign inside the cause is not taken for a
  // placeholder.
  return QStringLiteral(
             "O arquivo %1 não pôde ser lido: %2. Salvar substituirá o arquivo; uma cópia do "
             "original será mantida.")
      .arg(ilegivel.nome(), ilegivel.causa);
}

namespace {

Json gravar(const Json& config, CasasNaComunicacao casas, const QString& caminho,
            const QString& caminho_comunicacao) {
  // The file on disk is not merged in: a key absent from `config` goes back to its default, so
  // callers should pass a complete record, normally one they loaded.
  Json r = sobre_padrao(config);
  // Stored as an int in 0..3, which the get<int> below relies on: 2.7 becomes 2 and 7 becomes 3.
  r["casas_decimais"] = casas_decimais(r);
  r["ultima_alteracao"] =
      relogio().agora().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")).toStdString();
  if (!gravar_json_atomico(caminho, r, 4))
    throw ErroConfiguracao(QStringLiteral("não foi possível gravar %1")
                               .arg(QFileInfo(caminho).fileName())
                               .toStdString());
  // Runs only after the configuration is safely replaced, and its result is dropped: a failed copy
  // to the link settings does not undo or fail the save.
  if (casas == CasasNaComunicacao::Copiar)
    sincronizar_casas_comunicacao(r["casas_decimais"].get<int>(), caminho_comunicacao);
  return r;
}

}  // namespace

bool sincronizar_casas_comunicacao(int casas, const QString& caminho_comunicacao) {
  // A missing link file is not created here, since it would hold nothing but the decimal places.
  if (!QFileInfo::exists(caminho_comunicacao)) return false;
  std::optional<Json> dados = ler_objeto_json(caminho_comunicacao);
  if (!dados) return false;
  (*dados)["casas_decimais"] = std::clamp(casas, 0, 3);
  return gravar_json_atomico(caminho_comunicacao, *dados, 2);
}

int casas_decimais(const Json& config) {
  const Json& v =
      config.is_object() && config.contains("casas_decimais") ? config["casas_decimais"] : Json();
  const std::optional<double> n = ler_numero(v);
  if (!n) return 2;
  // Clamped while still a double, so a huge number cannot overflow the conversion to int.
  return int(std::clamp(std::trunc(*n), 0.0, 3.0));
}

QString mascara_casas(int casas) {
  casas = std::clamp(casas, 0, 3);
  return casas == 0 ? QStringLiteral("0") : QStringLiteral("0,") + QString(casas, QLatin1Char('0'));
}

int casas_da_mascara(const QString& mascara) {
  const qsizetype virgula = mascara.indexOf(QLatin1Char(','));
  if (virgula < 0) return 0;
  // Counts whatever follows the comma, digits or not: "0,00" has size 4 and its comma at index 1,
  // giving 2; "0,00000" is cut to 3.
  return int(std::clamp<qsizetype>(mascara.size() - virgula - 1, 0, 3));
}

std::optional<double> numero_de_texto(const QString& texto) { return ler_numero(texto); }

QString texto_de_numero(const Json& valor, int casas) {
  const std::optional<double> n = ler_numero(valor);
  // The null string returned for a non-number shows as a blank, so callers wanting a dash must
  // test the value first, as resumo_configuracao_home does.
  return n ? formatar_virgula(*n, std::clamp(casas, 0, 3)) : QString();
}

namespace {

// Missing, non-string and blank names all fall back to the default, so the summaries never start
// with an empty field.
QString identificacao(const Json& config) {
  const QString t =
      config.is_object() && config.contains("identificacao") && config["identificacao"].is_string()
          ? QString::fromStdString(config["identificacao"].get<std::string>()).trimmed()
          : QString();
  return t.isEmpty() ? QStringLiteral("PRENSA KDX") : t;
}

const Json& valor(const Json& config, const char* chave) {
  // Static because the function returns a reference: a temporary null would be gone before the
  // caller could read it.
  static const Json nada;
  return config.is_object() && config.contains(chave) ? config[chave] : nada;
}

}  // namespace

// An unreadable capacity shows "-", but an unreadable "in_kil" leaves its place empty.
QString resumo_configuracao(const Json& config) {
  const int casas = casas_decimais(config);
  const std::optional<double> cap = ler_numero(valor(config, "capacidade_tf"));
  return QStringLiteral("%1  |  %2 tf  |  IN.HI: %3 tf  |  4–20 mA  |  DP.POS: %4")
      .arg(identificacao(config), cap ? formatar_virgula(*cap, 0) : QStringLiteral("-"),
           texto_de_numero(valor(config, "in_kil"), casas), mascara_casas(casas));
}

// Here the capacity is truncated to a whole number, so 99.7 reads "99 tf", and the "tf" is dropped
// along with a missing capacity.
QString resumo_configuracao_home(const Json& config) {
  const int casas = casas_decimais(config);
  const std::optional<double> cap = ler_numero(valor(config, "capacidade_tf"));
  const std::optional<double> kil = ler_numero(valor(config, "in_kil"));
  return QStringLiteral("%1   |   %2   |   IN.HI %3 tf   |   4–20 mA   |   DP.POS %4")
      .arg(identificacao(config),
           cap ? QString::number(static_cast<long long>(std::trunc(*cap))) + QStringLiteral(" tf")
               : QStringLiteral("-"),
           kil ? formatar_virgula(*kil, casas) : QStringLiteral("-"), mascara_casas(casas));
}

void definir_relogio(std::function<QDateTime()> r) { relogio().definir(std::move(r)); }

}  // namespace korva::configuracao_equipamento

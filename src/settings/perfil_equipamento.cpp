/*
 * Reads, saves and summarises the press profile, and finds the picture that belongs to its model.
 * PERFIL_PADRAO acts as the schema: reading, saving and the snapshot walk its keys and copy only
 * those, so a field not listed there is dropped. Reading also translates legacy model names, and
 * saving reads the stored file first to keep its creation time. Picture lookup goes from the model
 * name to candidate file names, then to a looser comparison of names, and the result is scaled by
 * the company profile's display function.
 */
#include "settings/perfil_equipamento.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include "base/caminhos.h"
#include "base/data_hora.h"
#include "settings/perfil_empresa.h"

namespace korva {

const Json& PERFIL_PADRAO() {
  static const Json padrao = {
      {"fabricante", "KDX Zezadodid"},
      {"modelo", "TRL 100t"},
      {"capacidade_tf", 100.0},
      {"numero_serie", ""},
      {"ano_fabricacao", ""},
      {"identificacao_interna", ""},
      {"local_instalacao", ""},
      {"certificado_calibracao_numero", ""},
      {"certificado_calibracao_data", ""},
      {"certificado_calibracao_validade", ""},
      {"laboratorio_calibracao", ""},
      {"observacoes", ""},
      {"criado_em", ""},
      {"atualizado_em", ""},
  };
  return padrao;
}

QString caminho_perfil_equipamento() {
  return caminhos::PASTA_DADOS() + QLatin1Char('/') + QLatin1String(ARQUIVO_PERFIL);
}

QString texto_perfil(const Json& perfil, const char* campo) {
  if (!perfil.is_object()) return {};
  const auto it = perfil.find(campo);
  // null is handled here because dump() would turn it into the word "null". Numbers and booleans
  // reach the dump() below, so 100.0 reads as "100.0" and true as "true".
  if (it == perfil.end() || it->is_null() || it->is_structured()) return QString(QLatin1String(""));
  if (it->is_string()) return QString::fromStdString(it->get<std::string>());
  return QString::fromStdString(it->dump());
}

Json carregar_perfil(const QString& caminho) { return ler_perfil_equipamento(caminho).dados; }

Carregado<Json> ler_perfil_equipamento(const QString& caminho) {
  const LeituraJson leitura = ler_arquivo_json(caminho);
  Json perfil = PERFIL_PADRAO();
  if (const std::optional<Json>& lido = leitura.objeto) {
    // `valor` refers to the element inside `perfil`, so assigning to it overlays the default in
    // place. Walking the defaults, not the file, is what leaves unknown keys out.
    for (auto& [chave, valor] : perfil.items()) {
      const auto it = lido->find(chave);
      if (it != lido->end()) valor = *it;
    }
  }
  const QString modelo = texto_perfil(perfil, "modelo").trimmed();
  for (const ModeloLegado& legado : MODELOS_LEGADOS) {
    if (modelo != QLatin1String(legado.antigo)) continue;
    // Name and capacity change together: "TRL150T" becomes "TRL 150t" with 150 tf, whatever
    // capacity the file had. Only the returned record changes; the file keeps the old name until
    // the next save.
    perfil["modelo"] = legado.atual;
    perfil["capacidade_tf"] = capacidade_modelo(QString::fromUtf8(legado.atual)).value_or(100.0);
  }
  return {perfil, leitura.como_ilegivel()};
}

std::optional<double> capacidade_modelo(const QString& modelo) {
  // The match is exact, including case and blanks: "TRL 100t" gives 100, "trl 100t" gives nothing.
  for (const ModeloPrensa& m : MODELOS)
    if (modelo == QLatin1String(m.nome)) return m.capacidade_tf;
  return std::nullopt;
}

namespace {

// An absent or empty profile stands for the stored one.
Json perfil_ou_armazenado(const Json& perfil) {
  if (perfil.is_null() || (perfil.is_object() && perfil.empty())) return carregar_perfil();
  return perfil;
}

}  // namespace

namespace {

RelogioSubstituivel& relogio() {
  // A function-local static is built on first use, so the clock exists even if another static
  // initialiser asks for it.
  static RelogioSubstituivel r;
  return r;
}

}  // namespace

// Affects the stamps and the copy's name in salvar_perfil; snapshot_perfil takes its time from
// agora_iso_local instead.
void definir_relogio_perfil(std::function<QDateTime()> r) { relogio().definir(std::move(r)); }

Json salvar_perfil(const Json& perfil, const QString& caminho) {
  // Has to be read before the write: the file supplies `criado_em` and shows whether it must be
  // preserved. An unreadable file yields the defaults, whose creation time is empty, so the
  // current time is used.
  const Carregado<Json> lido = ler_perfil_equipamento(caminho);
  const Json& armazenado = lido.dados;
  Json registro = PERFIL_PADRAO();
  if (perfil.is_object()) {
    for (auto& [chave, valor] : registro.items()) {
      const auto it = perfil.find(chave);
      if (it != perfil.end()) valor = *it;
    }
  }
  const QString agora = iso_local(relogio().agora());
  const QString criado = texto_perfil(armazenado, "criado_em");
  // Set after the overlay, so stamps given in `perfil` do not count.
  registro["criado_em"] = (criado.isEmpty() ? agora : criado).toStdString();
  registro["atualizado_em"] = agora.toStdString();
  // A file that could not be read is the laboratory's: kept whole beside the new one.
  QString copia;
  if (lido.ilegivel) {
    const std::optional<QString> c = preservar_arquivo_corrompido(caminho, relogio().agora());
    // Throwing here, before the write, leaves the unreadable original as the file in place.
    if (!c)
      throw PerfilEquipamentoErro(
          lido.ilegivel->mensagem() +
          QStringLiteral(" Não foi possível guardar uma cópia do original; nada foi gravado."));
    copia = *c;
  }
  if (!gravar_json_atomico(caminho, registro)) {
    // The original is still there after a failed write, so its copy is removed again.
    if (!copia.isEmpty()) QFile::remove(copia);
    throw PerfilEquipamentoErro(QStringLiteral("Não foi possível gravar o arquivo \"%1\".")
                                    .arg(QDir::toNativeSeparators(caminho)));
  }
  return registro;
}

QString resumo_perfil(const Json& perfil_dado) {
  const Json perfil = perfil_ou_armazenado(perfil_dado);
  QString modelo = texto_perfil(perfil, "modelo").trimmed();
  if (modelo.isEmpty()) modelo = QStringLiteral("PRENSA KDX");
  const QString serie = texto_perfil(perfil, "numero_serie").trimmed();
  // Without a serial number the line ends here, even when a certificate number is filled in.
  if (serie.isEmpty()) return modelo + QStringLiteral(" · número de série não cadastrado");
  QString resumo = modelo + QStringLiteral(" · Série ") + serie;
  const QString certificado = texto_perfil(perfil, "certificado_calibracao_numero").trimmed();
  if (!certificado.isEmpty()) resumo += QStringLiteral(" · Cert. ") + certificado;
  return resumo;
}

Json snapshot_perfil(const Json& perfil_dado) {
  const Json perfil = perfil_ou_armazenado(perfil_dado);
  Json snapshot = PERFIL_PADRAO();
  if (perfil.is_object()) {
    for (auto& [chave, valor] : snapshot.items()) {
      // A key that is present with null replaces the default; only an absent key keeps it.
      const auto it = perfil.find(chave);
      if (it != perfil.end()) valor = *it;
    }
  }
  snapshot["capturado_em"] = agora_iso_local().toStdString();
  return snapshot;
}

bool perfil_configurado(const Json& perfil_dado) {
  const Json perfil = perfil_ou_armazenado(perfil_dado);
  // A stored profile without a model gets the default one on reading, so for a new installation it
  // is the blank serial number that makes this false.
  return !texto_perfil(perfil, "modelo").trimmed().isEmpty() &&
         !texto_perfil(perfil, "numero_serie").trimmed().isEmpty();
}

const std::vector<ArquivosImagemModelo>& ARQUIVOS_IMAGENS_MODELOS() {
  static const std::vector<ArquivosImagemModelo> tabela = [] {
    std::vector<ArquivosImagemModelo> t;
    // Derived from MODELOS, so a new model gets its file names without further changes. "TRV PLUS
    // 70t" gives "TRV PLUS 70T.png", "TRV-PLUS-70T.png" and "trv-plus-70t.png".
    for (const ModeloPrensa& m : MODELOS) {
      const QString nome = QString::fromUtf8(m.nome);
      const QString maiusculo = nome.toUpper();
      QString hifen = maiusculo;
      hifen.replace(QLatin1Char(' '), QLatin1Char('-'));
      t.push_back({nome,
                   {maiusculo + QStringLiteral(".png"), hifen + QStringLiteral(".png"),
                    hifen.toLower() + QStringLiteral(".png")}});
    }
    return t;
  }();
  return tabela;
}

QStringList arquivos_imagem_modelo(const QString& modelo_dado) {
  const QString modelo = modelo_dado.trimmed();
  for (const ArquivosImagemModelo& m : ARQUIVOS_IMAGENS_MODELOS())
    if (m.modelo == modelo) return m.arquivos;
  return {(modelo.isEmpty() ? QStringLiteral("Prensa KDX") : modelo) + QStringLiteral(".png")};
}

QString nome_arquivo_imagem_recomendado(const QString& modelo) {
  // constFirst() needs a non-empty list; arquivos_imagem_modelo returns at least one name, even
  // for a blank model.
  return arquivos_imagem_modelo(modelo).constFirst();
}

QString normalizar_nome_modelo(const QString& texto) {
  QString r;
  for (const QChar c : texto)
    if (c.isLetterOrNumber()) r += c.toLower();
  return r;
}

QStringList pastas_imagens_modelos() {
  return {caminhos::PASTA_IMAGENS_PRENSAS(), caminhos::PASTA_ASSETS()};
}

QString caminho_imagem_modelo(const QString& modelo_dado, const QStringList& pastas) {
  const QString modelo = modelo_dado.trimmed();
  // The name comes from a settings file (and the cloud): it may name a picture of these folders,
  // never a path out of them.
  if (modelo.isEmpty() || !caminhos::nome_simples(modelo)) return {};
  const QStringList candidatos = arquivos_imagem_modelo(modelo);
  // Folder order outranks name order: the third candidate in the first folder wins over the first
  // candidate in the second.
  for (const QString& pasta : pastas)
    for (const QString& nome : candidatos) {
      if (!caminhos::nome_simples(nome)) continue;
      const QString caminho = QDir(pasta).filePath(nome);
      if (QFileInfo(caminho).isFile()) return caminho;
    }
  // Pictures named a little differently (another separator, case or format) still count.
  static const QStringList extensoes = {"bmp", "jpg", "jpeg", "webp", "png"};
  // Runs only after the exact names have failed in all the folders. For "TRL 100t" the target is
  // "trl100t", which "TRL_100T.JPG" matches.
  const QString alvo = normalizar_nome_modelo(modelo);
  for (const QString& pasta : pastas) {
    // Subfolders are not searched, since the iterator is not given the Subdirectories flag.
    QDirIterator it(pasta, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
      const QFileInfo info(it.next());
      if (!info.isFile() || !extensoes.contains(info.suffix().toLower())) continue;
      // completeBaseName() cuts only the last extension: "TRL 100t.old.png" normalises to
      // "trl100told" and does not match.
      if (normalizar_nome_modelo(info.completeBaseName()) == alvo) return info.filePath();
    }
  }
  return {};
}

QImage carregar_imagem_modelo(const QString& modelo, int max_w, int max_h,
                              const QStringList& pastas) {
  const QString caminho = caminho_imagem_modelo(modelo, pastas);
  // Limits below 1 give a null image here; ajustar_para_exibicao would instead raise them to a
  // single pixel.
  if (caminho.isEmpty() || max_w < 1 || max_h < 1) return {};
  QImageReader leitor(caminho);
  const QImage imagem = leitor.read();
  if (imagem.isNull() || imagem.width() <= 0 || imagem.height() <= 0) return {};
  return perfil_empresa::ajustar_para_exibicao(imagem, QSize(max_w, max_h));
}

}  // namespace korva

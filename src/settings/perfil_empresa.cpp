/*
 * Loads, saves and checks the company profile, a JSON object of fields, together with its two
 * pictures. A picked image passes through importar_imagem into memory; salvar_perfil later encodes
 * it and writes it ahead of the profile file, putting the old pictures back if a later step fails.
 * For display, the stored relative path is resolved by resolver_caminho_imagem and the picture is
 * cropped and shrunk. CAMPOS_EDITAVEIS drives the defaults, the edited record and the snapshot, so
 * a field missing there is missing from all three. Nothing read from disk is cached between calls.
 */
#include "settings/perfil_empresa.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>
#include <cmath>

#include "base/causas_erro.h"
#include "base/data_hora.h"

namespace korva::perfil_empresa {

namespace {

// The fields the window edits (and the snapshot carries), in the file's order.
constexpr const char* CAMPOS_EDITAVEIS[] = {
    "nome_fantasia",
    "razao_social",
    "cnpj",
    "telefone",
    "email",
    "endereco",
    "cidade",
    "uf",
    "responsavel",
    "cargo",
    "registro_profissional",
    "logo_path",
    "signature_path",
};

// Why a picture could not be read, in Portuguese (Qt's own text is English).
QString causa_imagem(QImageReader::ImageReaderError erro) {
  switch (erro) {
    case QImageReader::FileNotFoundError:
      return QStringLiteral("o arquivo não foi encontrado");
    case QImageReader::DeviceError:
      return QStringLiteral("falha de leitura no disco");
    case QImageReader::UnsupportedFormatError:
      return QStringLiteral("formato não suportado; use PNG, JPEG, BMP ou WebP");
    case QImageReader::InvalidDataError:
      return QStringLiteral("o conteúdo da imagem está danificado");
    default:
      return QStringLiteral("a imagem não pôde ser decodificada");
  }
}

QString nome_imagem(TipoImagem tipo) {
  return QLatin1String(tipo == TipoImagem::logo ? LOGO_PADRAO : ASSINATURA_PADRAO);
}

// An absent or empty profile stands for the stored one.
Json perfil_ou_armazenado(const Json& perfil, const QString& pasta_dados) {
  if (perfil.is_null() || (perfil.is_object() && perfil.empty()))
    return carregar_perfil(pasta_dados);
  // A value that is neither null nor an object also passes through; texto_campo then reads its
  // fields as empty.
  return perfil;
}

// Replaces `caminho` whole with `bytes` through a temporary file renamed over it.
bool gravar_bytes_atomico(const QString& caminho, const QByteArray& bytes) {
  QSaveFile f(caminho);
  if (!f.open(QIODevice::WriteOnly)) return false;
  // A short write, as on a full disk, counts as a failure. The target keeps its old content until
  // commit() renames the temporary file over it.
  if (f.write(bytes) != bytes.size()) {
    f.cancelWriting();
    return false;
  }
  return f.commit();
}

// What a stored picture was before a save touched it, to put it back when the save fails.
struct CopiaAnterior {
  QString caminho;
  std::optional<QByteArray> bytes;  // nothing: there was no file
};

void restaurar(const std::vector<CopiaAnterior>& copias) {
  for (const CopiaAnterior& c : copias) {
    // A picture that did not exist before the save is deleted again, so a first logo does not stay
    // behind after a failed save.
    if (c.bytes)
      gravar_bytes_atomico(c.caminho, *c.bytes);
    else
      QFile::remove(c.caminho);
  }
}

}  // namespace

const Json& PERFIL_PADRAO() {
  // Built on the first call and then shared by reference, so callers that fill in values work on a
  // copy. The two time stamps are outside CAMPOS_EDITAVEIS because salvar_perfil sets them itself;
  // montar_perfil and snapshot_perfil therefore leave them out.
  static const Json padrao = [] {
    Json j = Json::object();
    for (const char* campo : CAMPOS_EDITAVEIS) j[campo] = "";
    j["criado_em"] = "";
    j["atualizado_em"] = "";
    return j;
  }();
  return padrao;
}

QString caminho_perfil(const QString& pasta_dados) {
  return pasta_dados + QLatin1Char('/') + QLatin1String(ARQUIVO_PERFIL);
}

QString pasta_assets_usuario(const QString& pasta_dados) {
  return pasta_dados + QStringLiteral("/assets");
}

bool garantir_pastas(const QString& pasta_dados) {
  // mkpath also succeeds when the folder already exists, so this can run before every save.
  return QDir().mkpath(pasta_dados) && QDir().mkpath(pasta_assets_usuario(pasta_dados));
}

Json carregar_perfil(const QString& pasta_dados) { return ler_perfil(pasta_dados).dados; }

Carregado<Json> ler_perfil(const QString& pasta_dados) {
  const LeituraJson leitura = ler_arquivo_json(caminho_perfil(pasta_dados));
  // Starting from a copy of the defaults guarantees that each known field is present. Keys of the
  // file that the defaults lack are kept too, and values keep their JSON type, which is why
  // readers go through texto_campo.
  Json perfil = PERFIL_PADRAO();
  if (leitura.objeto)
    for (const auto& [chave, valor] : leitura.objeto->items()) perfil[chave] = valor;
  return {perfil, leitura.como_ilegivel()};
}

QString texto_campo(const Json& perfil, const char* campo) {
  if (!perfil.is_object()) return {};
  const auto it = perfil.find(campo);
  // The type is tested before get<std::string>(), which throws on a number, list or null.
  if (it == perfil.end() || !it->is_string()) return {};
  return QString::fromStdString(it->get<std::string>());
}

std::optional<ImagemImportada> importar_imagem(const QString& arquivo, TipoImagem tipo,
                                               QString* erro) {
  // Gives every failure path one exit: the reason goes to `erro` when the caller passed one, and
  // the result is empty. On success `erro` is not touched.
  auto falha = [&](const QString& motivo) -> std::optional<ImagemImportada> {
    if (erro) *erro = motivo;
    return std::nullopt;
  };
  if (!QFileInfo(arquivo).isFile())
    return falha(QStringLiteral("O arquivo \"%1\" não foi encontrado.").arg(arquivo));
  QImageReader leitor(arquivo);
  // Must be set before read(): it applies the orientation stored in the file, so a photo taken
  // with the camera turned comes out upright.
  leitor.setAutoTransform(true);
  QImage imagem = leitor.read();
  if (imagem.isNull()) {
    // Qt's own English text goes to the detail record, while the caller gets the Portuguese reason
    // from causa_imagem.
    registrar_detalhe(QStringLiteral("leitura de %1").arg(arquivo), leitor.errorString());
    return falha(QStringLiteral("O arquivo \"%1\" não é uma imagem legível (%2).")
                     .arg(QFileInfo(arquivo).fileName(), causa_imagem(leitor.error())));
  }
  ImagemImportada r;
  r.tipo = tipo;
  // One pixel format for every source, with an alpha channel, so transparency survives until the
  // PNG is encoded in salvar_perfil.
  r.imagem = imagem.convertToFormat(QImage::Format_RGBA8888);
  return r;
}

QString caminho_relativo_imagem(TipoImagem tipo) {
  return QStringLiteral("assets/") + nome_imagem(tipo);
}

ResultadoSalvar salvar_perfil(const Json& perfil, const std::vector<ImagemImportada>& pendentes,
                              const QString& pasta_dados) {
  ResultadoSalvar r;
  if (!garantir_pastas(pasta_dados)) {
    r.erro = QStringLiteral("Não foi possível criar a pasta de dados \"%1\".").arg(pasta_dados);
    return r;
  }
  const QString arquivo = caminho_perfil(pasta_dados);

  // Fields absent from `perfil` end up as empty text, not as the values now in the file: only
  // `criado_em` is taken over from there.
  Json registro = PERFIL_PADRAO();
  if (perfil.is_object())
    for (const auto& [chave, valor] : perfil.items()) registro[chave] = valor;
  const QString agora = agora_iso_local();
  QString criado;
  // This one reading serves two purposes: it supplies the creation time here and tells further
  // down whether the file needs a preserved copy.
  const LeituraJson atual = ler_arquivo_json(arquivo);
  if (atual.objeto) criado = texto_campo(*atual.objeto, "criado_em").trimmed();
  // Both stamps are set after the overlay, so values for them in `perfil` are overridden. A
  // missing, blank or non-text creation time becomes the current time.
  registro["criado_em"] = (criado.isEmpty() ? agora : criado).toStdString();
  registro["atualizado_em"] = agora.toStdString();

  // Encode every picture first: nothing on disk changes unless all of them are ready.
  std::vector<std::pair<QString, QByteArray>> imagens;
  for (const ImagemImportada& p : pendentes) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (p.imagem.isNull() || !p.imagem.save(&buffer, "PNG")) {
      r.erro = QStringLiteral("Não foi possível converter a imagem para PNG.");
      return r;
    }
    imagens.emplace_back(pasta_assets_usuario(pasta_dados) + QLatin1Char('/') + nome_imagem(p.tipo),
                         std::move(png));
  }

  // A file that could not be read is the laboratory's: kept whole beside the new one.
  if (const std::optional<ArquivoIlegivel> ilegivel = atual.como_ilegivel()) {
    // The copy has to be made before anything is replaced, since the final write would destroy the
    // only original.
    const std::optional<QString> copia =
        preservar_arquivo_corrompido(arquivo, QDateTime::currentDateTime());
    if (!copia) {
      r.erro = ilegivel->mensagem() +
               QStringLiteral(" Não foi possível guardar uma cópia do original; nada foi gravado.");
      return r;
    }
    r.copia_preservada = *copia;
  }
  // Used on the failure paths after this point: the original is still in place then, so its copy
  // would be a stray duplicate, and the result must not name a deleted file.
  const auto desistir = [&r] {
    if (!r.copia_preservada.isEmpty()) QFile::remove(r.copia_preservada);
    r.copia_preservada.clear();
  };

  std::vector<CopiaAnterior> anteriores;
  for (const auto& [destino, png] : imagens) {
    // The old bytes are read before the write, because afterwards they exist nowhere else. `bytes`
    // stays empty when there was no file, which tells restaurar to delete.
    CopiaAnterior copia{destino, std::nullopt};
    if (QFileInfo(destino).isFile()) {
      QFile antigo(destino);
      if (!antigo.open(QIODevice::ReadOnly)) {
        restaurar(anteriores);
        desistir();
        registrar_detalhe(QStringLiteral("leitura de %1").arg(destino), antigo.errorString());
        r.erro = QStringLiteral("Não foi possível ler a imagem atual \"%1\" (%2).")
                     .arg(destino, causa_arquivo(antigo));
        return r;
      }
      copia.bytes = antigo.readAll();
    }
    // When this write fails its own target is unchanged, so only the pictures replaced in earlier
    // rounds need restoring.
    if (!gravar_bytes_atomico(destino, png)) {
      restaurar(anteriores);
      desistir();
      r.erro = QStringLiteral("Não foi possível gravar a imagem \"%1\".").arg(destino);
      return r;
    }
    // Recorded only after a successful write: `anteriores` lists exactly the pictures that have
    // been replaced.
    anteriores.push_back(std::move(copia));
  }

  // The profile goes last, so a newly written profile never refers to a picture that is still
  // waiting to be stored.
  if (!gravar_json_atomico(arquivo, registro)) {
    restaurar(anteriores);
    desistir();
    r.erro = QStringLiteral("Não foi possível gravar o arquivo \"%1\".").arg(arquivo);
    return r;
  }
  // `perfil` is filled only here; an empty one is how the caller recognises a failed save.
  r.perfil = std::move(registro);
  return r;
}

Json montar_perfil(const Json& campos) {
  Json registro = Json::object();
  for (const char* campo : CAMPOS_EDITAVEIS) {
    QString valor = texto_campo(campos, campo).trimmed();
    // Trimming comes first, so " sp " gives "SP" rather than a blank and one letter.
    if (std::string_view(campo) == "uf") valor = valor.toUpper().left(2);
    if (std::string_view(campo) == "cnpj") valor = formatar_cnpj(valor);
    registro[campo] = valor.toStdString();
  }
  return registro;
}

QString somente_digitos(const QString& valor) {
  QString r;
  // Compares with ASCII '0' to '9' instead of using isDigit(), which would also accept the digits
  // of other scripts.
  for (const QChar c : valor)
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) r += c;
  return r;
}

QString formatar_cnpj(const QString& valor) {
  // Existing punctuation is stripped first, so formatting an already masked text gives the same
  // text. Each separator appears only once a digit follows it: "12" stays "12", "123" gives
  // "12.3", and "123456789" gives "12.345.678/9".
  const QString d = somente_digitos(valor).left(14);
  const qsizetype n = d.size();
  if (n <= 2) return d;
  if (n <= 5) return d.left(2) + QLatin1Char('.') + d.mid(2);
  if (n <= 8) return d.left(2) + QLatin1Char('.') + d.mid(2, 3) + QLatin1Char('.') + d.mid(5);
  if (n <= 12)
    return d.left(2) + QLatin1Char('.') + d.mid(2, 3) + '.' + d.mid(5, 3) + '/' + d.mid(8);
  return d.left(2) + QLatin1Char('.') + d.mid(2, 3) + '.' + d.mid(5, 3) + '/' + d.mid(8, 4) + '-' +
         d.mid(12);
}

bool validar_cnpj(const QString& valor) {
  const QString d = somente_digitos(valor);
  // The size test must come first, as front() needs a non-empty string. Repeated digits are
  // excluded explicitly because fourteen zeros would pass the arithmetic: the sum is 0 and both
  // check digits are 0.
  if (d.size() != 14 || d.count(d.front()) == 14) return false;
  // Weighted sum modulo 11 over the first `quantos` digits. For 11222333000181 the first sum is
  // 102, remainder 3, digit 11 - 3 = 8; the second, which includes that 8, is 120, remainder 10,
  // digit 1. Remainders 0 and 1 give 0, since 11 minus them would not be a single digit.
  auto digito = [&](int quantos) {
    static constexpr int pesos[] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    const int* p = pesos + (13 - quantos);  // the first digit uses the weights from 5
    int soma = 0;
    for (int i = 0; i < quantos; ++i) soma += d[i].digitValue() * p[i];
    const int resto = soma % 11;
    return resto < 2 ? 0 : 11 - resto;
  };
  return d[12].digitValue() == digito(12) && d[13].digitValue() == digito(13);
}

CampoCnpj mascarar_cnpj_digitado(const QString& texto, int cursor) {
  const QString mascarado = formatar_cnpj(texto);
  if (mascarado == texto) return {texto, cursor};
  // Typing "123" gives "12.3" with the cursor at 4, after the inserted point.
  return {mascarado, int(mascarado.size())};
}

bool perfil_configurado(const Json& perfil, const QString& pasta_dados) {
  return !texto_campo(perfil_ou_armazenado(perfil, pasta_dados), "nome_fantasia")
              .trimmed()
              .isEmpty();
}

QString resolver_caminho_imagem(const QString& caminho, const QString& pasta_dados,
                                const QString& pasta_recursos) {
  const QString c = caminho.trimmed();
  if (c.isEmpty()) return {};
  // Only the forms the program writes: a bare name or "assets/{nome}" (backslash on Windows).
  // Anything else could make a report embed any file of the computer.
  const QStringList partes = QString(c).replace(QLatin1Char('\\'), QLatin1Char('/')).split('/');
  const bool em_assets =
      partes.size() == 2 && partes[0].compare(QLatin1String("assets"), Qt::CaseInsensitive) == 0;
  if (partes.size() != 1 && !em_assets) return {};
  const QString nome = partes.constLast();
  if (!caminhos::nome_simples(nome)) return {};
  // The user's folder comes first, so a saved picture wins over one of the same name in the
  // resources.
  for (const QString& pasta :
       {pasta_dados.isEmpty() ? QString() : pasta_assets_usuario(pasta_dados),
        pasta_recursos.isEmpty() ? QString() : pasta_recursos + "/assets"}) {
    // An empty name must be skipped: QDir would take it as the current directory.
    if (pasta.isEmpty()) continue;
    const QString candidato = QDir(pasta).absoluteFilePath(nome);
    if (QFileInfo(candidato).isFile()) return QDir::cleanPath(candidato);
  }
  return {};
}

QString caminho_logo_absoluto(const Json& perfil, const QString& pasta_dados) {
  return resolver_caminho_imagem(texto_campo(perfil, "logo_path"), pasta_dados,
                                 caminhos::DIRETORIO_RECURSOS());
}

QString caminho_assinatura_absoluto(const Json& perfil, const QString& pasta_dados) {
  return resolver_caminho_imagem(texto_campo(perfil, "signature_path"), pasta_dados,
                                 caminhos::DIRETORIO_RECURSOS());
}

Json snapshot_perfil(const Json& perfil_dado, const QString& pasta_dados) {
  const Json perfil = perfil_ou_armazenado(perfil_dado, pasta_dados);
  Json snapshot = Json::object();
  for (const char* campo : CAMPOS_EDITAVEIS) {
    const auto it = perfil.is_object() ? perfil.find(campo) : perfil.end();
    // The value is copied with its JSON type, so a number stays a number here, unlike in
    // montar_perfil.
    snapshot[campo] = (perfil.is_object() && it != perfil.end()) ? *it : Json("");
  }
  snapshot["capturado_em"] = agora_iso_local().toStdString();
  return snapshot;
}

QImage ajustar_para_exibicao(const QImage& imagem, QSize limites) {
  if (imagem.isNull()) return {};
  QImage rgba = imagem.convertToFormat(QImage::Format_RGBA8888);
  // The bounding box of the pixels that are not fully transparent.
  int x0 = rgba.width(), y0 = rgba.height(), x1 = -1, y1 = -1;
  for (int y = 0; y < rgba.height(); ++y) {
    // In RGBA8888 each pixel takes four bytes in the order red, green, blue, alpha, so 4 * x + 3
    // is the alpha of column x.
    const uchar* linha = rgba.constScanLine(y);
    for (int x = 0; x < rgba.width(); ++x) {
      if (linha[4 * x + 3] == 0) continue;
      x0 = std::min(x0, x), x1 = std::max(x1, x);
      y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
  }
  // x1 stays -1 when every pixel is transparent; the picture is then kept uncropped. The bounds
  // are inclusive, hence the + 1.
  if (x1 >= 0) rgba = rgba.copy(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
  // The smaller ratio keeps the proportions and the 1.0 prevents enlarging: 400 x 100 into 180 x
  // 72 gives min(0.45, 0.72, 1.0) = 0.45, so 180 x 45.
  const double escala = std::min(
      {double(limites.width()) / rgba.width(), double(limites.height()) / rgba.height(), 1.0});
  // Nearest integer, ties to even (the default rounding mode), never below one pixel.
  const int w = std::max(1, int(std::nearbyint(rgba.width() * escala)));
  // Without the lower bound a very flat picture would vanish: 1000 x 2 at a scale of 0.1 has a
  // height of 0.2, which rounds to 0.
  const int h = std::max(1, int(std::nearbyint(rgba.height() * escala)));
  if (w == rgba.width() && h == rgba.height()) return rgba;
  return rgba.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage carregar_logo(const Json& perfil, QSize limites, const QString& pasta_dados) {
  const QString caminho = caminho_logo_absoluto(perfil, pasta_dados);
  // A file that is found but cannot be decoded gives a null QImage, which ajustar_para_exibicao
  // returns as null.
  return caminho.isEmpty() ? QImage() : ajustar_para_exibicao(QImage(caminho), limites);
}

QImage carregar_assinatura(const Json& perfil, QSize limites, const QString& pasta_dados) {
  const QString caminho = caminho_assinatura_absoluto(perfil, pasta_dados);
  return caminho.isEmpty() ? QImage() : ajustar_para_exibicao(QImage(caminho), limites);
}

}  // namespace korva::perfil_empresa

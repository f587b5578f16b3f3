/*
 * Turns the company and press profiles, the schedule's counts and its sample list into the texts
 * and colours of the home dashboard, and paints its background. The functions hold no state
 * between calls and take what they need as arguments, so their order does not matter. Blank
 * profile fields are left out or replaced by a fixed wording or "-". The company block depends on
 * the trade name alone, while the press functions first ask perfil_configurado and fall back to an
 * invitation to register, or to an empty model name.
 */
#include "screens/painel_inicio.h"

#include <QColor>
#include <QFileInfo>
#include <QLocale>
#include <QPainter>
#include <QStringList>
#include <algorithm>
#include <cmath>

#include "base/reamostragem.h"
#include "settings/perfil_equipamento.h"

namespace korva::painel_inicio {

namespace {

QString campo(const Json& perfil, const char* nome) { return texto_perfil(perfil, nome).trimmed(); }

// The trim is only for the test: a text that is not blank comes back with its spaces.
QString ou_traco(const QString& s) { return s.trimmed().isEmpty() ? QStringLiteral("-") : s; }

// Whole tonnes, truncated; "-" when the field holds no number.
QString capacidade_inteira(const Json& perfil) {
  // The const operator[] cannot add a missing key, so the key has to be known to exist before it
  // is read.
  if (!perfil.is_object() || !perfil.contains("capacidade_tf")) return QStringLiteral("-");
  const Json& v = perfil["capacidade_tf"];
  double tf = NAN;
  if (v.is_number()) {
    tf = v.get<double>();
  } else if (v.is_string()) {
    bool ok = false;
    // The C locale expects a decimal point whatever the system's language: "100.7" ends as 100,
    // while "100,7" does not parse and ends as "-".
    tf = QLocale::c().toDouble(QString::fromStdString(v.get<std::string>()).trimmed(), &ok);
    if (!ok) tf = NAN;
  }
  // NaN also stands for a value that is neither number nor string. The bound keeps the cast below
  // in range, since converting a double that does not fit in long long is undefined.
  if (!std::isfinite(tf) || std::fabs(tf) > 1e15) return QStringLiteral("-");
  return QString::number(static_cast<long long>(std::trunc(tf)));
}

}  // namespace

QString misturar_cor_hex(const QString& base, const QString& alvo, double t) {
  // std::clamp would let NaN through, so a t that is not finite counts as 0 and gives the base
  // colour.
  t = std::clamp(std::isfinite(t) ? t : 0.0, 0.0, 1.0);
  const QColor a(base);
  const QColor b(alvo);
  auto canal = [t](int x, int y) {
    // Black to white at t = 0.5 gives 127.5, which rounds to the even 128, written as 80 in
    // hexadecimal.
    return std::clamp(static_cast<int>(std::nearbyint(x + (y - x) * t)), 0, 255);
  };
  return QStringLiteral("#%1%2%3")
      .arg(canal(a.red(), b.red()), 2, 16, QLatin1Char('0'))
      .arg(canal(a.green(), b.green()), 2, 16, QLatin1Char('0'))
      .arg(canal(a.blue(), b.blue()), 2, 16, QLatin1Char('0'))
      .toUpper();
}

BlocoEmpresa bloco_empresa(const Json& perfil) {
  BlocoEmpresa b;
  const QString nome = campo(perfil, "nome_fantasia");
  if (nome.isEmpty()) {
    b.nome = QStringLiteral("Empresa emissora não cadastrada");
    b.nome_cor = COR_TEXTO_SECUNDARIO;
    b.detalhes = QStringLiteral(
        "Cadastre a empresa proprietária do KDX Korva para personalizar os futuros laudos.");
    b.selo = {QStringLiteral("PENDENTE"), COR_AMARELO};
    b.botao = QStringLiteral("CADASTRAR EMPRESA");
    return b;
  }
  b.nome = nome;
  b.nome_cor = COR_TEXTO;
  QStringList partes;
  const QString cnpj = campo(perfil, "cnpj");
  if (!cnpj.isEmpty()) partes << QStringLiteral("CNPJ ") + cnpj;
  QStringList local;
  // Blank parts are dropped before joining, so no separator is left hanging: a city and "SP" give
  // "city / SP", the state alone just "SP".
  for (const char* c : {"cidade", "uf"})
    if (const QString v = campo(perfil, c); !v.isEmpty()) local << v;
  if (!local.isEmpty()) partes << local.join(QStringLiteral(" / "));
  b.detalhes = partes.isEmpty() ? QStringLiteral("Empresa emissora cadastrada")
                                : partes.join(QStringLiteral(" · "));
  b.selo = {QStringLiteral("CONFIGURADO"), COR_VERDE};
  b.botao = QStringLiteral("EDITAR PERFIL");
  return b;
}

BlocoPerfil bloco_perfil_equipamento(const Json& perfil) {
  if (!perfil_configurado(perfil))
    return {QStringLiteral("Prensa ainda não cadastrada. Cadastre modelo, série e dados de "
                           "calibração para habilitar a rastreabilidade completa."),
            COR_TEXTO_SECUNDARIO, QStringLiteral("CADASTRAR PRENSA")};
  const QString modelo = campo(perfil, "modelo");
  const QString serie = campo(perfil, "numero_serie");
  const QString cert = campo(perfil, "certificado_calibracao_numero");
  // The three texts go into one arg call, so a "%2" typed in the model field stays as typed;
  // chained calls would replace it with the next value.
  return {QStringLiteral("%1 · Série %2\nCertificado de calibração: %3")
              .arg(modelo.isEmpty() ? QStringLiteral("PRENSA KDX") : modelo, ou_traco(serie),
                   cert.isEmpty() ? QStringLiteral("não informado") : cert),
          COR_TEXTO, QStringLiteral("EDITAR PERFIL")};
}

QString modelo_imagem(const Json& perfil) {
  if (!perfil_configurado(perfil)) return {};
  const QString modelo = campo(perfil, "modelo");
  return modelo.isEmpty() ? QStringLiteral("Prensa KDX") : modelo;
}

LinhasPrensa linhas_prensa(const Json& perfil) {
  if (!perfil_configurado(perfil))
    return {QStringLiteral("Equipamento não cadastrado"),
            QStringLiteral("Cadastre o equipamento para habilitar a visualização.")};
  // perfil_configurado already held, so modelo_imagem cannot return an empty name here.
  return {modelo_imagem(perfil),
          QStringLiteral("Série %1 · Capacidade %2 tf")
              .arg(ou_traco(campo(perfil, "numero_serie")), capacidade_inteira(perfil))};
}

TextoCor selo_agenda(const agenda_amostras::ResumoAgenda& r) {
  // Pending samples alone keep the quiet colour: counts of 0, 0 and 7 stay secondary, while a
  // single one due today or late turns the badge yellow.
  return {QStringLiteral("HOJE %1  ·  ATRASADAS %2  ·  PENDENTES %3")
              .arg(r.hoje)
              .arg(r.atrasados)
              .arg(r.pendentes),
          (r.hoje > 0 || r.atrasados > 0) ? COR_AMARELO : COR_TEXTO_SECUNDARIO};
}

std::vector<LinhaAmostra> proximas_amostras(const std::vector<agenda_amostras::ItemAgenda>& itens) {
  std::vector<LinhaAmostra> linhas;
  for (const agenda_amostras::ItemAgenda& i : itens) {
    // Counts the rows accepted so far, not the items looked at, so skipped samples take up no
    // place.
    if (static_cast<int>(linhas.size()) == LINHAS_AMOSTRAS) break;
    const QString status =
        i.status_exibicao.isEmpty() ? QStringLiteral("PENDENTE") : i.status_exibicao;
    if (status != QLatin1String("HOJE") && status != QLatin1String("ATRASADO") &&
        status != QLatin1String("PENDENTE"))
      continue;
    QStringList cliente_obra;
    for (const QString& v : {i.cliente, i.obra})
      if (!v.trimmed().isEmpty()) cliente_obra << v.trimmed();
    // Spaces and letter case are ignored; anything other than "cloud", an empty origin included,
    // is shown as LOCAL.
    const QString origem =
        i.origem.trimmed().compare(QLatin1String("CLOUD"), Qt::CaseInsensitive) == 0
            ? QStringLiteral("CLOUD")
            : QStringLiteral("LOCAL");
    LinhaAmostra l;
    l.titulo =
        QStringLiteral("%1  ·  %2").arg(ou_traco(i.numero_amostra), ou_traco(i.tipo_amostra));
    l.detalhe = QStringLiteral("%1  ·  %2  ·  %3")
                    .arg(cliente_obra.isEmpty() ? QStringLiteral("Sem cliente / obra")
                                                : cliente_obra.join(QStringLiteral(" · ")),
                         ou_traco(i.data_prevista), origem);
    const char* cor = status == QLatin1String("ATRASADO") ? COR_ATRASADO
                      : status == QLatin1String("HOJE")   ? COR_AMARELO
                                                          : COR_TEXTO_SECUNDARIO;
    l.status = {status, cor};
    linhas.push_back(std::move(l));
  }
  if (linhas.empty())
    linhas.push_back({QStringLiteral("Nenhuma amostra aguardando rompimento"),
                      QStringLiteral("Cadastre no Desktop ou no Korva Cloud."),
                      {QStringLiteral("EM DIA"), COR_VERDE}});
  return linhas;
}

QImage compor_fundo(const QImage& foto, const QImage& logo_kdx, const QImage& logo_korva,
                    QSize tamanho) {
  const int W = tamanho.width();
  const int H = tamanho.height();
  if (foto.isNull() || W < 80 || H < 80) return {};
  // The larger ratio makes the photo cover both sides: 1600 x 900 for a 1000 x 800 area takes
  // 0.889 rather than 0.625, becomes 1423 wide and loses 211 pixels on the left in the crop.
  const double escala = std::max(double(W) / foto.width(), double(H) / foto.height());
  // Rounding up, with the target size as a floor, keeps the crop inside the image; copy fills
  // whatever lies outside with transparent pixels.
  const QSize coberto(std::max(W, int(std::ceil(foto.width() * escala))),
                      std::max(H, int(std::ceil(foto.height() * escala))));
  QImage fundo = reamostrar_lanczos(foto, coberto);
  if (fundo.isNull()) return {};
  fundo = fundo.copy((coberto.width() - W) / 2, (coberto.height() - H) / 2, W, H)
              .convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QPainter p(&fundo);
  p.fillRect(fundo.rect(), QColor(6, 9, 13, 195));
  // 1920 wide gives 57; narrow windows stop at 24.
  const int margem = std::max(24, int(0.03 * W));
  auto logo = [](const QImage& img, QSize limite) {
    // Cropping comes first, so that transparent borders do not use up the size limit.
    const QImage recortado = recortar_area_opaca(img);
    return reamostrar_lanczos(recortado, tamanho_ajustado(recortado.size(), limite, true));
  };
  if (!logo_kdx.isNull())
    p.drawImage(margem, 18, logo(logo_kdx, {std::max(150, int(0.22 * W)), 108}));
  if (!logo_korva.isNull()) {
    const QImage k = logo(logo_korva, {std::max(170, int(0.24 * W)), 102});
    // Placed from its scaled width to end at the right margin, but never starting left of the left
    // one.
    p.drawImage(std::max(margem, W - k.width() - margem), 18, k);
  }
  // Ends painting before the image is handed back, as the painter still refers to it.
  p.end();
  return fundo;
}

QString caminho_fundo(const QString& recursos) {
  const QStringList candidatos = {"backgrounds/home_laboratorio.png",
                                  "backgrounds/home_laboratorio.jpg",
                                  "backgrounds/tela_inicial_laboratorio.png",
                                  "backgrounds/tela_inicial_laboratorio.jpg",
                                  "home_laboratorio.png",
                                  "home_laboratorio.jpg",
                                  "background_home.png",
                                  "background_home.jpg"};
  // List order is priority: the backgrounds folder comes before the root, and a .png before the
  // .jpg of the same name.
  for (const QString& c : candidatos)
    if (QFileInfo(recursos + "/" + c).isFile()) return recursos + "/" + c;
  return {};
}

}  // namespace korva::painel_inicio

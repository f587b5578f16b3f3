/*
 * Shows the equipment's configuration as a form and writes it back to a JSON file on request. The
 * constructor builds the widgets, reads the file and fills the fields; `salvar` goes the other
 * way: it checks the fields, takes the calibration values from the file, writes, and hands what
 * was written to `ao_salvar_`. Opening the diagnosis or the calibration assistant first runs the
 * same save without closing or confirming. The file is the state shared with the assistant, so
 * each save reads it again. When it cannot be read, the form shows defaults and only a save the
 * operator confirms replaces it.
 */
#include "screens/janela_configuracao_equipamento.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <exception>

#include "base/formato.h"
#include "base/geometria_ferramenta.h"
#include "base/numeros.h"
#include "base/paleta.h"
#include "screens/assistente_calibracao.h"
#include "screens/diagnostico_n1500.h"
#include "screens/secoes_novo_ensaio.h"
#include "settings/calibracao_n1500.h"
#include "widgets/blocos.h"
#include "widgets/botao_arredondado.h"
#include "widgets/dialogos.h"
#include "widgets/estilos.h"
#include "widgets/geometria_janela.h"
#include "widgets/lista_fixa.h"
#include "widgets/rotulos.h"

namespace korva {

namespace ce = configuracao_equipamento;

namespace {

const QString TITULO_MENSAGENS = QStringLiteral("Configuração");
const QStringList CAPACIDADES = {QStringLiteral("70 tf"), QStringLiteral("100 tf"),
                                 QStringLiteral("150 tf"), QStringLiteral("200 tf")};
constexpr int PASSO_ROLAGEM = 20;
// Long notes wrap at the cards' inner width, never wider than this.
constexpr int QUEBRA_MAXIMA = 860;

// Absent, null and non-object inputs all give an empty text, so callers test only for empty. A
// number or boolean comes out as JSON writes it: 5 gives "5".
QString texto(const Json& config, const char* chave) {
  if (!config.is_object() || !config.contains(chave)) return {};
  const Json& v = config[chave];
  if (v.is_string()) return QString::fromStdString(v.get<std::string>());
  if (v.is_null()) return {};
  return QString::fromStdString(v.dump());
}

// A reference of the calibration card: two decimals, decimal comma; the default when unset.
QString referencia(const Json& config, const char* chave, double padrao) {
  std::optional<double> v =
      config.is_object() && config.contains(chave) ? ler_numero(config[chave]) : std::nullopt;
  return formatar_virgula(v.value_or(padrao), 2);
}

}  // namespace

JanelaConfiguracaoEquipamento::JanelaConfiguracaoEquipamento(QWidget* pai, AoSalvar ao_salvar,
                                                             N1500HardwareService* servico,
                                                             QString caminho,
                                                             QString caminho_comunicacao)
    : QDialog(pai),
      ao_salvar_(std::move(ao_salvar)),
      servico_(servico),
      caminho_(std::move(caminho)),
      caminho_comunicacao_(std::move(caminho_comunicacao)) {
  setWindowTitle(QStringLiteral("KDX Korva · Configuração do Equipamento"));
  setSizeGripEnabled(true);
  preencher_fundo(this, COR_FUNDO);
  abrir_diagnostico_ = [](QWidget* pai, N1500HardwareService* s) {
    diagnostico_n1500::abrir_janela(pai, s);
  };
  abrir_assistente_ = [](QWidget* pai, N1500HardwareService* s, AoFinalizarCalibracao f) {
    assistente_calibracao::abrir_janela(pai, s, std::move(f));
  };
  // The order matters: `montar` creates the widgets that `preencher` and `mostrar_ilegivel` write
  // to. `preencher` runs even when the file cannot be read, and the notice then tells the operator
  // so.
  montar();
  const Carregado<Json> lida = ce::ler_configuracao(caminho_, caminho_comunicacao_);
  preencher(lida.dados);
  mostrar_ilegivel(lida.ilegivel);
}

// An absent argument means the file is readable: the notice is hidden and gives up its space in
// the layout.
void JanelaConfiguracaoEquipamento::mostrar_ilegivel(const std::optional<ArquivoIlegivel>& i) {
  // The fields show the defaults: the operator must know they are not what the file holds.
  if (i)
    aviso_arquivo_->setText(i->mensagem() +
                            QStringLiteral(" Os campos mostram os valores padrão; salvar "
                                           "substituirá o arquivo e manterá uma cópia do "
                                           "original."));
  aviso_arquivo_->setVisible(i.has_value());
}

// An empty function is accepted: the button still runs its checks and the silent save, then opens
// nothing.
void JanelaConfiguracaoEquipamento::definir_abridores(AbrirDiagnostico diagnostico,
                                                      AbrirAssistente assistente) {
  abrir_diagnostico_ = std::move(diagnostico);
  abrir_assistente_ = std::move(assistente);
}

// Builds the fixed header, the scrolling cards and the fixed footer, then wires the tab order, the
// capacity choice and the wheel filters once all widgets exist. The fields stay unfilled until
// `preencher`. A long note has to enter `textos_longos_`, or `resizeEvent` will not limit its
// width.
void JanelaConfiguracaoEquipamento::montar() {
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);

  auto* cabecalho = new QWidget(this);
  auto* cv = new QVBoxLayout(cabecalho);
  cv->setContentsMargins(26, 20, 26, 12);
  cv->setSpacing(4);
  cv->addWidget(
      rotulo(cabecalho, QStringLiteral("CONFIGURAÇÃO TÉCNICA"), fonte(9, true), COR_AMARELO));
  cv->addWidget(rotulo(cabecalho, QStringLiteral("Configurações do Equipamento"), fonte(22, true),
                       COR_TEXTO));
  QLabel* nota = rotulo_quebravel(cabecalho, fonte(9), COR_TEXTO_SECUNDARIO);
  nota->setText(QStringLiteral(
      "Os parâmetros abaixo são o espelho local usado pelo Korva e devem corresponder ao N1500 "
      "instalado. O software não grava estes ajustes diretamente no indicador físico."));
  textos_longos_.push_back(nota);
  cv->addWidget(nota);
  aviso_arquivo_ = rotulo_quebravel(cabecalho, fonte(9, true), COR_LARANJA);
  // The message is built elsewhere; plain text keeps QLabel from reading a tag-like part of it as
  // markup.
  aviso_arquivo_->setTextFormat(Qt::PlainText);
  aviso_arquivo_->hide();
  textos_longos_.push_back(aviso_arquivo_);
  cv->addWidget(aviso_arquivo_);
  v->addWidget(cabecalho);

  rolagem_ = criar_area_rolagem(this, Qt::ScrollBarAsNeeded);
  rolagem_->verticalScrollBar()->setSingleStep(PASSO_ROLAGEM);
  v->addWidget(rolagem_, 1);
  auto* conteudo = new QWidget;
  rolagem_->setWidget(conteudo);
  auto* c = new QVBoxLayout(conteudo);
  c->setContentsMargins(26, 6, 26, 18);
  c->setSpacing(14);

  // A card: title, note, then rows of a label on the left and its control on the right.
  auto card = [&](const QString& titulo, const QString& texto_nota) {
    auto* quadro = new QuadroPintado(conteudo, COR_CARD, COR_BORDA);
    auto* q = new QVBoxLayout(quadro);
    q->setContentsMargins(22, 16, 22, 18);
    q->setSpacing(4);
    q->addWidget(rotulo(quadro, titulo, fonte(10, true), COR_TEXTO));
    if (!texto_nota.isEmpty()) {
      QLabel* n = rotulo_quebravel(quadro, fonte(8), COR_TEXTO_SECUNDARIO);
      n->setText(texto_nota);
      textos_longos_.push_back(n);
      q->addWidget(n);
    }
    q->addSpacing(8);
    c->addWidget(quadro);
    return q;
  };
  auto grade_linhas = [](QVBoxLayout* q) {
    auto* corpo = new QWidget(q->parentWidget());
    auto* g = new QGridLayout(corpo);
    g->setContentsMargins(0, 0, 0, 0);
    g->setHorizontalSpacing(18);
    g->setVerticalSpacing(10);
    g->setColumnStretch(0, 1);
    g->setColumnStretch(1, 1);
    q->addWidget(corpo);
    return g;
  };
  auto linha = [](QGridLayout* g, const QString& texto_rotulo, QWidget* controle) {
    QWidget* pai = g->parentWidget();
    const int i = g->rowCount();
    QLabel* l = rotulo_quebravel(pai, fonte(9), COR_TEXTO);
    l->setText(texto_rotulo);
    l->setBuddy(controle);
    controle->setParent(pai);
    g->addWidget(l, i, 0, Qt::AlignVCenter);
    g->addWidget(controle, i, 1);
  };
  auto nota_card = [&](QVBoxLayout* q, const QString& t) {
    QLabel* n = rotulo_quebravel(q->parentWidget(), fonte(8), COR_TEXTO_SECUNDARIO);
    n->setText(t);
    textos_longos_.push_back(n);
    q->addSpacing(6);
    q->addWidget(n);
    return n;
  };

  // 1. The indicator's parameters.
  QVBoxLayout* q1 = card(
      QStringLiteral("PARÂMETROS DO N1500 · ESPELHO LOCAL"),
      QStringLiteral("Estes campos registram como o N1500 físico está configurado. DP.POS define "
                     "como o Korva interpreta o registrador 0000. Alterar aqui NÃO altera o painel "
                     "do indicador; os valores precisam permanecer iguais aos configurados "
                     "fisicamente no N1500."));
  QGridLayout* g1 = grade_linhas(q1);
  identificacao_ = formulario::entrada(conteudo, 18);
  capacidade_ = lista_fixa(conteudo, CAPACIDADES, 10);
  in_type_ = lista_fixa(conteudo, {QStringLiteral("4-20 mA")}, 10);
  // The masks stand in order of decimals, so the list index is the number of decimals, and
  // `preencher` selects by it. A new mask must keep that order.
  mascara_ = lista_fixa(
      conteudo,
      {ce::mascara_casas(0), ce::mascara_casas(1), ce::mascara_casas(2), ce::mascara_casas(3)}, 10);
  in_lol_ = formulario::entrada(conteudo, 10);
  in_kil_ = formulario::entrada(conteudo, 10);
  linha(g1, QStringLiteral("Identificação da prensa"), identificacao_);
  linha(g1, QStringLiteral("Capacidade nominal"), capacidade_);
  linha(g1, QStringLiteral("IN.TYPE"), in_type_);
  linha(g1, QStringLiteral("DP.POS / casas decimais — espelho local"), mascara_);
  linha(g1, QStringLiteral("IN.LO / IN.LOL — mínimo (tf)"), in_lol_);
  linha(g1, QStringLiteral("IN.HI / IN.KIL — máximo (tf)"), in_kil_);
  nota_card(q1, QStringLiteral("Sugestões KDX atuais: prensa 70 tf → 75,00 tf | prensa 100 tf → "
                               "110,00 tf. Para 150 e 200 tf, informe manualmente."));

  // 2. Automatic zero and the F key.
  QVBoxLayout* q2 = card(QStringLiteral("ZERO AUTOMÁTICO E FUNÇÕES"), QString());
  zero_automatico_ = new QCheckBox(QStringLiteral("Habilitar Zero Automático (EN A.Z)"), conteudo);
  zero_automatico_->setFont(fonte(9));
  zero_automatico_->setCursor(Qt::PointingHandCursor);
  estilizar_caixa_selecao(zero_automatico_);
  q2->addWidget(zero_automatico_);
  q2->addSpacing(6);
  QGridLayout* g2 = grade_linhas(q2);
  a_z_ran_ = formulario::entrada(conteudo, 10);
  f_func_ = lista_fixa(conteudo, ce::OPCOES_F_FUNC(), 10);
  linha(g2, QStringLiteral("A.Z.RAN — faixa de zeramento (%)"), a_z_ran_);
  linha(g2, QStringLiteral("F FUNC"), f_func_);
  nota_card(q2, QStringLiteral("A.Z.RAN pode ser configurado até 2% do fundo de escala. O Korva "
                               "apenas registra estes valores como referência; Zero Automático, "
                               "A.Z.RAN e F FUNC continuam sendo programados fisicamente no painel "
                               "do N1500."));

  // 3. Calibration, through the assistant.
  QVBoxLayout* q3 = card(
      QStringLiteral("CALIBRAÇÃO AUTOMÁTICA · ASSISTENTE"),
      QStringLiteral("ACALL e ACALH deixaram de ser campos soltos de configuração. A calibração "
                     "agora é conduzida por um assistente próprio, com leitura real do N1500 e "
                     "registro das etapas."));
  // The changing texts of this card are left blank here; `atualizar_calibracao` writes them, on
  // opening and again when the assistant finishes.
  referencias_ = rotulo(conteudo, QString(), fonte(10, true), COR_TEXTO);
  q3->addWidget(referencias_);
  q3->addSpacing(6);
  auto* caixa = new QuadroPintado(conteudo, COR_CARD_2, COR_BORDA);
  auto* cx = new QVBoxLayout(caixa);
  cx->setContentsMargins(14, 10, 14, 10);
  cx->setSpacing(4);
  ultima_calibracao_ = rotulo_quebravel(caixa, fonte(9), COR_TEXTO);
  classe_ = rotulo_quebravel(caixa, fonte(9), COR_TEXTO_SECUNDARIO);
  classe_->hide();
  cx->addWidget(ultima_calibracao_);
  cx->addWidget(classe_);
  q3->addWidget(caixa);
  q3->addSpacing(8);
  assistente_ = botao_korva(
      conteudo, QStringLiteral("ABRIR ASSISTENTE DE CALIBRAÇÃO"), [this] { abrir_assistente(); },
      true, 34);
  q3->addWidget(assistente_, 0, Qt::AlignLeft);
  nota_card(q3, QStringLiteral("A confirmação ACALL/ACALH continua sendo feita pela tecla P no "
                               "N1500."));

  // 4. The link.
  QVBoxLayout* q4 = card(
      QStringLiteral("COMUNICAÇÃO E DIAGNÓSTICO · N1500 / RS-485"),
      QStringLiteral("Abra o diagnóstico para localizar a porta COM, conferir "
                     "baud/paridade/endereço, testar a comunicação Modbus e acompanhar a PV em "
                     "tempo real. Os parâmetros desta tela configuram o Korva; não reprogramam o "
                     "N1500 físico."));
  diagnostico_ = botao_korva(
      conteudo, QStringLiteral("ABRIR DIAGNÓSTICO N1500 / RS-485"), [this] { abrir_diagnostico(); },
      true, 34);
  q4->addWidget(diagnostico_, 0, Qt::AlignLeft);
  nota_card(q4, QStringLiteral("O Korva pausa a leitura normal enquanto o diagnóstico usa a porta "
                               "COM e retoma ao fechar."));
  c->addStretch(1);

  // Footer, outside the scrolling area so the buttons are always in reach.
  v->addWidget(linha_separadora(this));
  auto* rodape = new QWidget(this);
  auto* r = new QHBoxLayout(rodape);
  r->setContentsMargins(26, 12, 26, 14);
  r->setSpacing(10);
  QLabel* aviso = rotulo_quebravel(rodape, fonte(9, true), COR_LARANJA);
  aviso->setText(
      QStringLiteral("Alterações incorretas podem produzir resultados de ensaio "
                     "incorretos."));
  r->addWidget(aviso, 1);
  // Closes without writing. A silent save already made by opening the diagnosis or the assistant
  // stays in the file.
  cancelar_ = botao_korva(
      rodape, QStringLiteral("CANCELAR"), [this] { reject(); }, false, 14);
  salvar_ = botao_korva(
      rodape, QStringLiteral("SALVAR CONFIGURAÇÃO"), [this] { salvar(true, true); }, true, 24);
  r->addWidget(cancelar_);
  r->addWidget(salvar_);
  v->addWidget(rodape);

  // Chains neighbours pairwise: 13 widgets give 12 links. Qt links only widgets of the same
  // window, so this runs after every control has its final parent.
  const std::vector<QWidget*> ordem = ordem_tab();
  for (std::size_t i = 1; i < ordem.size(); ++i) setTabOrder(ordem[i - 1], ordem[i]);

  // `activated` fires when the operator picks an item, even the current one again, and not when
  // code sets the list. So `preencher` and the list change inside `escolher_capacidade` do not
  // come back here.
  connect(capacidade_, &QComboBox::activated, this,
          [this](int i) { escolher_capacidade(capacidade_->itemText(i)); });
  // The filter turns the wheel over a list into page scrolling; otherwise scrolling past a list
  // could change its value unnoticed.
  for (QComboBox* l : {capacidade_, in_type_, mascara_, f_func_}) l->installEventFilter(this);
  rolagem_->viewport()->installEventFilter(this);
}

std::vector<QWidget*> JanelaConfiguracaoEquipamento::ordem_tab() const {
  return {identificacao_, capacidade_,      in_type_, mascara_, in_lol_,
          in_kil_,        zero_automatico_, a_z_ran_, f_func_,  assistente_,
          diagnostico_,   cancelar_,        salvar_};
}

// `config` must be a JSON object, since `value` throws on other types. The decimals are read first
// because both limits are written with them.
void JanelaConfiguracaoEquipamento::preencher(const Json& config) {
  const int casas = ce::casas_decimais(config);
  identificacao_->setText(texto(config, "identificacao"));
  // The capacity loses its fraction to match the list's texts: 70.0 gives "70 tf", and so does
  // 70.9. Without a readable number the list shows "100 tf".
  const std::optional<double> cap =
      config.contains("capacidade_tf") ? ler_numero(config["capacidade_tf"]) : std::nullopt;
  mostrar_na_lista(capacidade_, cap ? QString::number(static_cast<long long>(std::trunc(*cap))) +
                                          QStringLiteral(" tf")
                                    : QStringLiteral("100 tf"));
  in_type_->setCurrentIndex(0);
  mascara_->setCurrentIndex(casas);
  in_lol_->setText(ce::texto_de_numero(config.value("in_lol", Json()), casas));
  in_kil_->setText(ce::texto_de_numero(config.value("in_kil", Json()), casas));
  // A value that is not a boolean counts as enabled, the same as an absent key.
  const Json az = config.value("zero_automatico", Json(true));
  zero_automatico_->setChecked(az.is_boolean() ? az.get<bool>() : true);
  // A.Z.RAN keeps two decimals whatever the mask says; the mask governs the two limits.
  a_z_ran_->setText(ce::texto_de_numero(config.value("a_z_ran_pct", Json()), 2));
  mostrar_na_lista(f_func_, texto(config, "f_func").isEmpty() ? ce::OPCOES_F_FUNC().front()
                                                              : texto(config, "f_func"));
  atualizar_calibracao(config);
}

// Refreshes only the calibration card, so the assistant's result can arrive while other fields
// hold unsaved typing. The references default to 0 and 35, the same values `salvar` uses when the
// file has none.
void JanelaConfiguracaoEquipamento::atualizar_calibracao(const Json& config) {
  referencias_->setText(
      QStringLiteral("Referência baixa: %1 tf   ·   Referência alta: %2 tf")
          .arg(referencia(config, "acall", 0.0), referencia(config, "acalh", 35.0)));
  const QString data = texto(config, "ultima_calibracao").trimmed();
  const QString responsavel = texto(config, "responsavel").trimmed();
  // Both texts go in one `arg` call, which replaces in a single pass: a "%2" inside the first text
  // is not filled in by the second.
  ultima_calibracao_->setText(
      QStringLiteral("Última calibração: %1   ·   Responsável: %2")
          .arg(data.isEmpty() ? QStringLiteral("Não registrada") : data,
               responsavel.isEmpty() ? QStringLiteral("Não informado") : responsavel));
  // The assistant's records lie beside the configuration.
  const QString registros =
      QFileInfo(caminho_).dir().filePath(QString::fromUtf8(calibracao_n1500::ARQUIVO));
  const std::optional<QString> classe =
      calibracao_n1500::pior_classe_ultimo_procedimento(registros);
  if (classe) {
    pintar(classe_,
           *classe == QStringLiteral("fora de classe")
               ? QStringLiteral("Última verificação (ISO 7500-1): fora de classe")
               : QStringLiteral("Última verificação (ISO 7500-1): pior ponto na classe %1")
                     .arg(*classe),
           *classe == QStringLiteral("fora de classe") ? COR_LARANJA : COR_TEXTO_SECUNDARIO);
  }
  classe_->setVisible(classe.has_value());
}

// Selects the capacity and proposes an IN.KIL for it, written with the decimals of the mask now
// chosen: with two decimals, 70 tf puts "75,00" in the field, as the card's note says. The
// proposal overwrites what was typed; where there is none, the field keeps its value.
void JanelaConfiguracaoEquipamento::escolher_capacidade(const QString& texto_capacidade) {
  mostrar_na_lista(capacidade_, texto_capacidade);
  QString t = texto_capacidade;
  t.remove(QStringLiteral("tf"));
  const std::optional<double> cap = ler_numero(t);
  if (!cap) return;
  if (const std::optional<double> sugestao = ce::sugestao_in_kil(int(std::trunc(*cap))))
    in_kil_->setText(formatar_virgula(*sugestao, ce::casas_da_mascara(mascara_->currentText())));
}

// Checks the fields, writes, notifies, then confirms and closes as the two flags ask. Every field
// check comes before the write, so a refused field leaves the file as it was. Returns what was
// written, or nothing when a field was refused, the replacement was not agreed to or the write
// failed; the helper buttons go on only with a value.
std::optional<Json> JanelaConfiguracaoEquipamento::salvar(bool fechar, bool confirmar) {
  const auto recusar = [this](const QString& mensagem, QWidget* campo) {
    avisar(this, TITULO_MENSAGENS, mensagem);
    if (campo) campo->setFocus();
    return std::nullopt;
  };
  QString identificacao = identificacao_->text().trimmed();
  if (identificacao.isEmpty()) identificacao = QStringLiteral("PRENSA KDX");
  QString texto_cap = capacidade_->currentText();
  texto_cap.remove(QStringLiteral("tf"));
  const std::optional<double> capacidade = ler_numero(texto_cap);
  if (!capacidade) return recusar(QStringLiteral("Capacidade nominal inválida."), capacidade_);
  const int casas = ce::casas_da_mascara(mascara_->currentText());
  const std::optional<double> in_lol = ce::numero_de_texto(in_lol_->text());
  if (!in_lol) return recusar(QStringLiteral("Informe um valor válido para IN.LOL."), in_lol_);
  const std::optional<double> in_kil = ce::numero_de_texto(in_kil_->text());
  // Equal limits are refused too, since the range would have no width: 0 to 75 passes, 0 to 0 does
  // not.
  if (!in_kil || *in_kil <= *in_lol)
    return recusar(QStringLiteral("IN.HI / IN.KIL deve ser maior que IN.LO / IN.LOL."), in_kil_);
  // Both ends of the range are accepted: 0 and 2 pass, 2.01 is refused.
  const std::optional<double> a_z_ran = ce::numero_de_texto(a_z_ran_->text());
  if (!a_z_ran || *a_z_ran < 0.0 || *a_z_ran > 2.0)
    return recusar(QStringLiteral("A.Z.RAN deve estar entre 0,00% e 2,00%."), a_z_ran_);

  // What the calibration assistant wrote stays as the file has it now.
  const Json atual = ler_objeto_json(caminho_).value_or(Json::object());
  // A key the file has is copied as it stands, even a null. The default serves an absent key, or
  // all four when the file gave no object.
  const auto do_arquivo = [&](const char* chave, Json padrao) {
    return atual.contains(chave) ? atual[chave] : padrao;
  };
  Json config = Json::object();
  config["identificacao"] = identificacao.toStdString();
  config["capacidade_tf"] = *capacidade;
  config["unidade"] = "tf";
  config["in_type"] = "4-20 mA";
  config["casas_decimais"] = casas;
  config["in_lol"] = *in_lol;
  config["in_kil"] = *in_kil;
  config["zero_automatico"] = zero_automatico_->isChecked();
  config["a_z_ran_pct"] = *a_z_ran;
  config["f_func"] = f_func_->currentText().toStdString();
  // These four come from the file, not from the window: the assistant may have changed them since
  // the form was filled, and saving older values would undo its calibration.
  config["acall"] = do_arquivo("acall", 0.0);
  config["acalh"] = do_arquivo("acalh", 35.0);
  config["responsavel"] = do_arquivo("responsavel", "");
  config["ultima_calibracao"] = do_arquivo("ultima_calibracao", "");

  // Only the operator's own save may replace a file that cannot be read, once told so; and only
  // that save moves the acquisition's scale.
  const bool explicito = fechar || confirmar;
  const std::optional<ArquivoIlegivel> ilegivel = arquivo_json_ilegivel(caminho_);
  if (ilegivel) {
    mostrar_ilegivel(ilegivel);
    if (!explicito || !perguntar(this, TITULO_MENSAGENS, ce::pergunta_substituir(*ilegivel),
                                 QStringLiteral("Salvar"), QStringLiteral("Cancelar")))
      return std::nullopt;
  }
  Json gravado;
  QString copia;
  try {
    // Hides the outer `casas`, the mask's decimals, which `config` already holds. This one only
    // says whether the communication settings take them over.
    const auto casas = explicito ? ce::CasasNaComunicacao::Copiar : ce::CasasNaComunicacao::Manter;
    // Replacing differs from a plain save in that it also yields the path of the copy kept of the
    // original. The notice goes away only once the replacement has returned, so a failure leaves
    // it on screen.
    if (ilegivel) {
      ce::ResultadoSubstituicao r =
          ce::substituir_configuracao(config, casas, caminho_, caminho_comunicacao_);
      gravado = std::move(r.gravado);
      copia = r.copia;
      mostrar_ilegivel(std::nullopt);
    } else {
      gravado = ce::salvar_configuracao(config, casas, caminho_, caminho_comunicacao_);
    }
  } catch (const std::exception& e) {
    // After a failure the window stays open with its fields as typed, and `ao_salvar_` is not
    // called.
    avisar(this, TITULO_MENSAGENS,
           QStringLiteral("Não foi possível salvar a configuração.\n\nErro: %1")
               .arg(QString::fromUtf8(e.what())),
           TipoDialogo::Erro);
    return std::nullopt;
  }
  // The callback gets `gravado`, what the save returned, not the `config` built above.
  if (ao_salvar_) {
    try {
      ao_salvar_(gravado);
    } catch (const std::exception&) {
      // The file is written; the main window reads it again at the next start.
    }
  }
  if (confirmar) {
    QString texto = QStringLiteral("Configuração do equipamento salva com sucesso.");
    if (!copia.isEmpty())
      texto += QStringLiteral("\n\nO arquivo original foi mantido como %1.")
                   .arg(QFileInfo(copia).fileName());
    avisar(this, TITULO_MENSAGENS, texto, TipoDialogo::Informacao);
  }
  // Closing comes last: the message above uses this window as its parent, and the opener's
  // delete-on-close setting has the window destroyed once it closes.
  if (fechar) accept();
  return gravado;
}

// The silent save puts the typed values in the file before the diagnosis opens, and a refused
// field keeps it closed. With an unreadable file the first half of the condition is already false,
// so the save is skipped and the diagnosis opens anyway.
void JanelaConfiguracaoEquipamento::abrir_diagnostico() {
  // Over a file that cannot be read there is no silent save; the link can still be checked.
  if (!arquivo_json_ilegivel(caminho_) && !salvar(false, false)) return;
  if (abrir_diagnostico_) abrir_diagnostico_(this, servico_);
}

// Needs three things in turn: a readable file, a successful silent save and an opener. The save
// puts the typed values in the file before the assistant works on it.
void JanelaConfiguracaoEquipamento::abrir_assistente() {
  // The assistant writes its references into this file: a procedure over a file that cannot be
  // read could never be registered.
  if (const std::optional<ArquivoIlegivel> ilegivel = arquivo_json_ilegivel(caminho_)) {
    mostrar_ilegivel(ilegivel);
    avisar(this, TITULO_MENSAGENS,
           ilegivel->mensagem() +
               QStringLiteral(" O assistente grava as referências de calibração nesse arquivo: "
                              "salve a configuração (uma cópia do original será mantida) ou "
                              "corrija o arquivo antes de calibrar."));
    return;
  }
  if (!salvar(false, false)) return;
  if (!abrir_assistente_) return;
  // The assistant may report back after this window was closed and deleted. The QPointer is null
  // by then, where a captured `this` would dangle.
  QPointer<JanelaConfiguracaoEquipamento> eu(this);
  abrir_assistente_(this, servico_, [eu](const Json& config, const Json&) {
    if (!eu) return;
    eu->atualizar_calibracao(config);
    // Passes the new calibration on without a second save here. An exception is swallowed so that
    // it does not travel into the assistant, which made the call.
    if (eu->ao_salvar_) {
      try {
        eu->ao_salvar_(config);
      } catch (const std::exception&) {
      }
    }
  });
}

// Positive units move down. One unit is the single step of 20 set in `montar`, and the bar itself
// holds the value within its range.
void JanelaConfiguracaoEquipamento::rolar(int unidades) {
  QScrollBar* barra = rolagem_->verticalScrollBar();
  barra->setValue(barra->value() + unidades * barra->singleStep());
}

// Handles the wheel over the scroll area's viewport and over the lists. A notch down has delta
// -120, giving 1 unit or 20 pixels; -240 gives 2. Returning true swallows the event even when the
// steps come to 0, so a list does not receive it.
bool JanelaConfiguracaoEquipamento::eventFilter(QObject* alvo, QEvent* evento) {
  if (evento->type() == QEvent::Wheel &&
      (alvo == rolagem_->viewport() || qobject_cast<QComboBox*>(alvo))) {
    const int delta = static_cast<QWheelEvent*>(evento)->angleDelta().y();
    // Whole notches only, truncated toward zero: a touchpad's small steps add up to nothing.
    rolar(-delta / 120);
    return true;
  }
  return QDialog::eventFilter(alvo, evento);
}

// Accepting the event keeps it from QDialog, which would otherwise press its default button. With
// no focused widget the key is swallowed as well. Other keys, Escape included, keep QDialog's
// handling.
void JanelaConfiguracaoEquipamento::keyPressEvent(QKeyEvent* evento) {
  // Return in a field does nothing: saving (and closing) is the operator's click or Return on
  // "SALVAR CONFIGURAÇÃO", never the end of typing a value. On a button it presses that button.
  if ((evento->key() == Qt::Key_Return || evento->key() == Qt::Key_Enter) &&
      !qobject_cast<BotaoArredondado*>(focusWidget())) {
    evento->accept();
    return;
  }
  QDialog::keyPressEvent(evento);
}

void JanelaConfiguracaoEquipamento::resizeEvent(QResizeEvent* evento) {
  QDialog::resizeEvent(evento);
  // The notes wrap at the cards' inner width (window less margins and padding).
  const int quebra = std::clamp(evento->size().width() - 2 * 26 - 2 * 22 - 12, 240, QUEBRA_MAXIMA);
  // The width above takes off 52 for margins, 44 for padding and 12 more. A window 700 wide gives
  // 592; 1000 gives 892, cut to 860; 300 gives 192, raised to 240.
  for (QLabel* l : textos_longos_) l->setMaximumWidth(quebra);
}

// Scroll position and focus are set at the first showing only; a later one keeps them where the
// operator left them.
void JanelaConfiguracaoEquipamento::showEvent(QShowEvent* evento) {
  QDialog::showEvent(evento);
  if (!primeira_exibicao_) return;
  primeira_exibicao_ = false;
  rolagem_->verticalScrollBar()->setValue(0);
  identificacao_->setFocus();
}

// Returns at once: `show` does not wait as `exec` would, though application modality blocks input
// to the program's other windows meanwhile. The pointer returned is good only until the window
// closes, because it then deletes itself.
JanelaConfiguracaoEquipamento* abrir_janela_configuracao_equipamento(
    QWidget* pai, JanelaConfiguracaoEquipamento::AoSalvar ao_salvar,
    N1500HardwareService* servico) {
  QWidget* dono = pai ? pai->window() : nullptr;
  auto* janela = new JanelaConfiguracaoEquipamento(dono, std::move(ao_salvar), servico);
  janela->setAttribute(Qt::WA_DeleteOnClose);
  janela->setWindowModality(Qt::ApplicationModal);
  const GeometriaJanela g =
      geometria_janela_ferramenta(area_util_da_janela(dono), REGRA_CONFIGURACAO);
  janela->setMinimumSize(g.largura_minima, g.altura_minima);
  janela->resize(g.largura, g.altura);
  janela->move(g.x, g.y);
  janela->show();
  janela->raise();
  janela->activateWindow();
  return janela;
}

}  // namespace korva

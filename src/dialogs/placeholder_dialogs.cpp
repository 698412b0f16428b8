// dialogs library
namespace vc {}

package bench;

/** Native methods with the signatures of ocr.OCRServer that do only the unavoidable JNI work. */
public class Baseline {
    static {
        System.loadLibrary("nolt01_baseline");
    }

    /** Returns its argument. */
    public native int GetUCode(int cid);

    /** Returns a new string of a fixed 5-character text. */
    public native String GetPhonic(int cid);

    /** Returns a new int[10] filled by one SetIntArrayRegion. */
    public native int[] GetLetModifierUCodeArray(int modifierClass, int vowelSignType);
}
